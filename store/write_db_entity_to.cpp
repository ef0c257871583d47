// Writing one entity to a part library file.
#include "store/db_file.h"
#include "store/part_files.h"

DbStatus WriteDbEntityTo(DbFile* file, const Index* entity) { return WriteDbEntity(file, entity); }
