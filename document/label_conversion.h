#pragma once
// The label converter a drawing runs after it was converted
// (Database::RunLabelConversion). The conversion belongs to the 2D
// conversion (convert/kosho_label_converter.h installs it); the drawing
// only runs it and reacts to its answer. Without one installed no labels
// are made.
//
// UI thread only.
class Database;

// Labels the drawing's routes and parts on `layer` with `modeNumber`;
// `mode` is 0 after a drawing was read, 1 when the document is remade.
// Answers 1 when at least one label was made, else 0.
using LabelConverter = int (*)(Database* db, int mode, int layer, int modeNumber);

// The converter RunLabelConversion calls (null: none).
void SetLabelConverter(LabelConverter converter);
LabelConverter GetLabelConverter();
