#pragma once
// Entity class and group tables.
//
// Every entity has a class (1..99) and a variant (0..92); together they
// select one of 191 entity types. A type index is the class for a base
// type and 99 + the variant for a variant (variant numbers are unique across
// all classes). Row 0 of the class table is the fallback that every look-up
// with an index outside 1..191 answers from, so a name or caption look-up can
// give null. The 15 entity groups collect types into families (pipes,
// ducts, texts, architecture ...), row 0 again the fallback.
//
// Captions are CP932 texts for the user; names and group keys are ASCII.
#include <cstdint>

struct Index;

constexpr int kEntityTypeCount = 191;    // type indexes 1..191
constexpr int kEntityClassCount = 99;    // classes 1..99
constexpr int kEntityVariantCount = 92;  // variants 1..92
constexpr int kEntityGroupCount = 15;    // groups 1..15

// Bits of the flags column that other parts of the program test.
constexpr int kClassFlagNotInMaskLists = 0x0001;  // left out of the mask dialogs' type lists
constexpr int kClassFlagPickerBit = 0x0002;       // tested by the entity picker
constexpr int kClassFlagNoShading = 0x0008;       // skipped by the shading build and the VRML export

// 0 for a class outside 1..99; 99 + variant for a variant 1..92; else the class.
int MakeTypeIndex(int classNo, int variant);
// The type index of an entity's class and variant; 0 for null.
int GetEntityTypeIndex(const Index* entity);

// Columns of the row of a type index (row 0 for an index outside 1..191).
const char* GetTypeClassName(int typeIndex);  // "kan.1"; null in row 0
const char* GetTypeCaption(int typeIndex);    // CP932; null in row 0
int GetClassBaseType(int typeIndex);          // class column
int GetTypeVariant(int typeIndex);
int GetClassGroup(int typeIndex);  // group column
int GetTypeSubgroup(int typeIndex);
int GetTypeOrder(int typeIndex);  // display order
// 1 when the row's flags share a bit with the low 16 bits of `bits`, else 0.
int TestClassFlag(int typeIndex, int bits);

// The same columns of an entity's row (row 0 for null).
const char* GetEntityClassName(const Index* entity);
const char* GetEntityCaption(const Index* entity);
int GetEntityClassOrder(const Index* entity);

// Type index 1..191 whose name equals the text exactly (case matters); ".0"
// is appended to a text without '.'. 0 for null, empty or unknown texts.
int FindTypeByName(const char* text);
// Group 1..15 whose key ("EG1pipe" ...) equals the text exactly; else 0.
int FindGroupByKey(const char* text);
// CP932 caption of group 1..15; that of row 0 ("不明") for any other number.
const char* GetGroupCaption(int group);

// Parses a list text such as "1,3-5", "kan", "EG1pipe", "kan.1-kan.4",
// "1-10,!3-4" or "75-" into values 1..count, in order, duplicates kept,
// followed by a 0. `values` must hold count + 1 entries; at most count values
// are stored. Items that name nothing select nothing. Always returns 0.
int ParseNumberList(const char* text, int count, int* values);
