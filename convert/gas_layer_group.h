#pragma once
// The gas layer groups: the layer groups a gas edition gives its gas
// services. Their names begin with "ガス" ("Gas" in English mode); labels
// and element names of their routes and valves show display names instead
// of layer names.
class Database;
struct Index;

// True when the name of the entity's layer group begins with "Gas"
// (English mode) or "ガス" (Japanese mode); false without a group name, a
// drawing or an entity.
bool IsGasLayerGroup(const Database* database, const Index* entity);
// The same test for a layer number.
bool IsGasLayerGroupOfLayer(const Database* database, int layer);
