# The Outfit Regular font, carried inside the program: DOCX exports embed it,
# and the PDF writer serves it to its headless browser as the page's font.
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::exporter::embedded FUNCTION outfit_font_files
  FILES Outfit-Regular.ttf=${PROJECT_SOURCE_DIR}/third_party/outfit/Outfit-Regular.ttf)
