#include "app/vrml_export.h"

#include <string>

#include "app/drawing_io.h"
#include "app/render_commands.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/file_types.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "tools/write_vrml_command.h"

namespace {

const char* Caption() { return JpEn("VRML書き出し", "VRML export"); }

int Fail(const char* what, const char* path, DbStatus status) {
  return ReportFileFailure(Caption(), what, path, status);
}

}  // namespace

int ExportVrmlFile(const char* drawingPath, const char* out) {
  // The export command ends without a word on a wrong extension: say it
  // here, before anything is read.
  if (GetFileTypeFromPath(out) != kFileTypeVrml)
    return Fail(JpEn("書き出し先のファイル名の拡張子は \".wrl\" にしてください。",
                     "The file to write must have the extension \".wrl\"."),
                out, 0);
  // The export replaces an existing file of its name: never the drawing
  // it reads (under another spelling, or through a link).
  if (IsSameFile(drawingPath, out))
    return Fail(
        JpEn("書き出し先のファイルが読み込む図面と同じファイルです。", "The file to write is the drawing being read."),
        out, 0);
  DbFile* in = OpenDbFile(drawingPath, 'r');
  if (!in) return Fail(JpEn("ファイルを開けません。", "Cannot open the file."), drawingPath, 0);

  Database drawing;
  drawing.Shading().settings = ProgramShadingSettings();
  drawing.PushCurrent(nullptr);
  SBarSetText(JpEn("読み込み中... <ESC>:中止", "Reading... <ESC>: Cancel"));
  const DbStatus loaded = LoadDbEntities(in);
  CloseDbFile(in);
  int result = 0;
  if (loaded != 0) {
    result = ReportReadFailure(Caption(), drawingPath, loaded);
  } else {
    drawing.LoadDrawingTables();
    // The display flags stored with the drawing (the defaults when it
    // stores none), as the drawing opened in a window has them.
    LoadKeyframes(drawing);
    drawing.File().ExternalFile() = out;
    UCmd_F_WriteVRML command(&drawing);
    if (!command.Begin(true)) {
      result = Fail(JpEn("VRMLの書き出しを開始できません。", "The VRML export cannot start."), out, 0);
    } else {
      command.NextArg(0, 0);
      command.Execute(0);
      // The command has told the user what went wrong.
      result = command.LastWriteResult() ? 0 : 1;
    }
  }
  drawing.FreeEntities();
  drawing.PopCurrent();
  return result;
}
