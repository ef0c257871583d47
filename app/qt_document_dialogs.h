#pragma once
// The dialogs of the document commands on the whole drawing: the file
// dialogs of the reads, writes and exports, the dimension defaults, the
// drawing's properties and the model-number list. Each is modal over the
// parent; object names let the windowed tests find them.
#include <string>
#include <vector>

#include "app/naro_doc.h"

class QWidget;
struct MeasureSizeRecord;

// The file dialog the request describes; false when cancelled, else its
// answers filled in (path, folder, filter index).
bool RunDocumentFileDialog(QWidget* parent, DocumentFileDialog& dialog);
// "DimensionDefaultsDialog": the sizes of a new dimension; true on OK with
// the block edited.
bool RunDimensionDefaultsDialog(QWidget* parent, MeasureSizeRecord* block);
// "DrawingPropertiesDialog": true on OK with the form edited.
bool RunDrawingPropertiesDialog(QWidget* parent, DrawingPropertyForm& form);
// "ModelNumberList": the rows in a table until closed.
void RunModelNumberList(QWidget* parent, const std::vector<ModelNumberRow>& rows);

// The filter of a program's dialog ("name|patterns|...|") as Qt's name
// filters ("name (patterns)"); an empty list for no file type.
std::vector<std::string> DocumentDialogNameFilters(const std::string& filter);
