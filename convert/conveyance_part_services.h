/*
 * A pure interface for looking up specs and codes, writing part attributes and building part
 * structure, which needs only forward declarations of the types it passes; results come back as an
 * int and through pointer arguments.
 */
#pragma once
// The conveyance steps the duct boxes of equipment groups are built with
// (convert/equipment_made_parts.h); the converter provides them.
//
// UI thread only.
#include <string>

class OTEntityProperty;
struct ConveyancePartAttribute;  // convert/conveyance_attribute.h
struct Index;

class ConveyancePartServices {
 public:
  virtual int FindSpecEntryByNumber(int figureKind, int sizeClass, int number, int* number2, std::string* name,
                                    std::string* secondName) = 0;
  virtual int GetServiceCode(int figureKind, int sizeClass, int code) = 0;
  virtual int FindPipeServiceSymbol(const std::string& symbol, int* value) = 0;
  virtual int WritePartAttributes(Index* entity, int serviceCombination, int shapeCode, int material, int partNumber,
                                  int jointTable, const std::string& sizeCode, int symbol, int secondValue,
                                  const ConveyancePartAttribute* attribute, int figureKind,
                                  const OTEntityProperty* figure) = 0;
  // The chain is passed by the address of its head pointer, so an implementation can replace the
  // head itself.
  virtual int BuildPartStructure(int shapeCode, Index* part, Index** chain) = 0;

 protected:
  // Protected and non-virtual, so code holding only this interface cannot delete the object
  // through it.
  ~ConveyancePartServices() = default;
};
