# The Outfit Regular font, carried inside the program: DOCX exports embed it.
# (HTML and PDF exports carry the page's own Outfit faces.)
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::exporter::embedded FUNCTION outfit_font_files
  FILES Outfit-Regular.ttf=${PROJECT_SOURCE_DIR}/third_party/outfit/Outfit-Regular.ttf)
