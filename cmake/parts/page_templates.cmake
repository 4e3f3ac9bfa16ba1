# The built-in page template image and the PDF renderer for PDF templates,
# carried inside the program.
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::db::embedded FUNCTION default_template_files
  FILES Tesmora.png=${PROJECT_SOURCE_DIR}/data/branding/Tesmora.png)
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::commands::embedded FUNCTION pdfjs_files
  FILES pdf.min.mjs=${PROJECT_SOURCE_DIR}/third_party/pdfjs/pdf.min.mjs
        pdf.worker.min.mjs=${PROJECT_SOURCE_DIR}/third_party/pdfjs/pdf.worker.min.mjs)
