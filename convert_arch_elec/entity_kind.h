#pragma once
// The kind attributes of an entity made from a 2D part figure.
//
// Every entity that the converters make from a 2D part carries three
// subrecords that tell what it was in the 2D drawing:
//   179 `disp_name`  the display name: prefix, ' ', body, ' ', suffix (the
//                    prefix and the suffix may be absent, and with them
//                    their separator);
//   183 `vamo_code`  the code text of the 2D part;
//   182 `vamo_kind`  the packed kind word:
//                      bits 0-3    kind (1 conveyance element, 2 equipment
//                                  or part entity)
//                      bits 8-11   suffix length (0 = no suffix)
//                      bits 16-19  prefix length (0 = no prefix)
//                      other bits  0 as PackEntityKind writes them, kept
//                                  as given by SetEntityKind.
// The lengths count bytes of the stored text, the unit in which the
// writers measure the size text and the prefix. Readers skip exactly one
// byte, the separator, at each cut without looking at it. Texts are stored
// as given (inside entities the program keeps EUC-JP; converting is the
// caller's business).
//
// Plain functions on an entity record; none keeps state.
#include <cstdint>
#include <string>

#include "store/status.h"

struct Index;

// Kinds of the low four bits of the packed word.
inline constexpr int kEntityKindConveyance = 1;  // pipe, duct, valve, fitting, sleeve, branch point
inline constexpr int kEntityKindPart = 2;        // equipment, surface and 3D-part entities

// The longest name or code the writers take (they pass through a buffer of
// 1024 bytes with its terminator).
inline constexpr size_t kEntityKindTextMax = 1023;

// Field helpers of the packed word.
inline constexpr int EntityKindOf(uint32_t packed) { return static_cast<int>(packed & 0xF); }
inline constexpr int EntitySuffixLength(uint32_t packed) { return static_cast<int>((packed >> 8) & 0xF); }
inline constexpr int EntityPrefixLength(uint32_t packed) { return static_cast<int>((packed >> 16) & 0xF); }

// Reads the first `vamo_kind`; false when the entity (or the subrecord) is
// missing or its low four bits are not `kind`. Then, for each output given
// (each may be null): `name` := the first `disp_name`, `code` := the first
// `vamo_code` (false when one asked for is missing) and last `packed` :=
// the whole word, written only on success. An output filled before a later
// failure keeps what was written. With all outputs null it is a pure kind
// test.
bool GetEntityKind(const Index* entity, int kind, std::string* name, std::string* code, uint32_t* packed);

// The display name of `kind` taken apart by the packed word's lengths P
// (prefix) and S (suffix), name length L: `body` the whole name when P and
// S are 0, else from B = (P > 0 ? P + 1 : 0) for L - B - (S > 0 ? S + 1 : 0)
// bytes; `prefix` the first P bytes; `suffix` the last S bytes (empty for a
// length 0). Lengths that do not fit the name are cut to it (a body that
// would be negative is empty). `code` the code text. Any output may be
// null. False, as GetEntityKind fails; the outputs are then untouched.
bool GetEntityNameParts(const Index* entity, int kind, std::string* body, std::string* prefix, std::string* suffix,
                        std::string* code);

// Writes `disp_name` := name, `vamo_code` := code, `vamo_kind` := packed, in
// this order, each overwriting the entity's first subrecord of that kind or
// appended when there is none. All three are attempted; the result is the
// bitwise OR of the three store statuses (0 only when all succeeded). Null
// texts are written as empty texts; a text is cut to kEntityKindTextMax
// bytes (never in the middle of a character of EUC-JP).
[[nodiscard]] DbStatus SetEntityKind(Index* entity, const char* name, const char* code, uint32_t packed);

// GetEntityKind with whichever kind value 0..15 the entity has.
bool GetAnyEntityKind(const Index* entity, std::string* name, std::string* code, uint32_t* packed);

// The kind of `source` (any kind value) to every pipe body, duct body and
// part head (classes 75 to 77) of the chain. True when the source has none
// or every one of them took it; false at the first that could not.
bool StampEntityKindOnSolids(const Index* source, Index* chain);

// SetEntityKind with the word kind | suffixLength << 8 | prefixLength << 16
// (each length taken to its four bits).
[[nodiscard]] DbStatus PackEntityKind(Index* entity, const char* name, const char* code, int kind, int prefixLength,
                                      int suffixLength);

// Puts a prefix in front of the display name: composes prefix + " " + name
// and, when the result is shorter than 1024 bytes, overwrites the entity's
// existing `disp_name` with it and its existing `vamo_kind` with `packed` |
// (length of the prefix) << 16; a missing subrecord is not added. True;
// false (nothing changed) for a result of 1024 bytes or more or a null
// entity. `packed` is the word GetEntityKind returned for the entity.
[[nodiscard]] bool SetEntityDisplayName(Index* entity, const char* name, const char* prefix, uint32_t packed);

// True when the code begins with "PLPP", or with "ELP" or "ELW", compared
// without regard to case (for these parts the label's service abbreviation
// shows the display name itself). False for null.
bool IsNameAsServiceCode(const char* code);
