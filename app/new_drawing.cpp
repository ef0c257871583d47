/*
 * Makes a drawing from a template, saves it and reports how many live entities it holds. A null or
 * already existing output path ends the run before a document is made.
 */
#include "app/new_drawing.h"

#include "app/drawing_io.h"
#include "app/naro_doc.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/store.h"

int RunNewDrawing(const char* outPath, const char* templatePath, FILE* out) {
  if (!outPath) return 1;
  const char* caption = JpEn("新規作成", "New");
  if (FileExists(outPath))
    return ReportFileFailure(caption, JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."),
                             outPath, 0);
  CommandLineDocumentHost host;
  // Declared after the host it is given, so it is destroyed first.
  DrawingDocuments documents(host);
  CNARODoc* document = templatePath ? documents.Open(templatePath) : documents.New();
  if (!document) return 1;  // the document has told why
  if (!document->OnSaveDocument(outPath)) return 1;
  int entities = 0;
  document->MakeCurrent();
  // Entities flagged as deleted can still be linked here: five nodes with two flagged count as 3.
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (!(e->flags & kFlagsDelBit)) ++entities;
  document->ReleaseCurrent(false, false);
  std::fprintf(out, "%s: new drawing \"%s\", %d entities\n", DisplayPath(outPath).c_str(),
               SjisToUtf8(document->GetTitle()).c_str(), entities);
  return 0;
}
