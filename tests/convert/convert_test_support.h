#pragma once
// The converter's test fixture: a current drawing with its system entity
// (new entities need an open store), a converter on it and the messages
// recorded. Whatever a test leaves in the converter's result chain is freed.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "platform/recording_messages.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"

namespace converttest {

// A plumbing pipe figure (class 8193, figure kind 8962) of the element,
// carrying the conveyance part attribute `part`; with `drawingEnd` its
// drawing is one line on 2D layer 3 from the origin to that point.
inline std::unique_ptr<OTEntityProperty> ConveyanceFigure(uint64_t element, const ConveyancePartAttribute& part,
                                                          const FPoint* drawingEnd) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = 8193;
  figure->category = 2;
  figure->classCode = 8962;
  figure->elementNumber = element;
  auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
  AddConveyancePartFields(part, &attribute->fields);
  figure->attributes.push_back(std::move(attribute));
  if (drawingEnd != nullptr) {
    auto child = std::make_unique<OTEntityProperty>();
    child->kind = 1;
    auto line = std::make_unique<OTPrimLineProperty>();
    line->start = FPoint(0, 0);
    line->end = *drawingEnd;
    line->layer = 3;
    line->color = 0xFF;
    child->primitives.push_back(std::move(line));
    figure->AddChildEntity(std::move(child));
  }
  return figure;
}

// A converter whose middle file holds the layer properties given here.
class LayerPropertyConverter : public OpenVamo2D {
 public:
  void LoadPropertyByKey(uint32_t key, OTLayerProperty* property) override {
    *property = OTLayerProperty();
    const auto found = layers.find(key);
    if (found != layers.end()) *property = found->second;
  }
  std::map<uint32_t, OTLayerProperty> layers;
};

class ConverterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetCurrentDatabase(&db_);
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    converter_.Context().m_db = &db_;
  }
  void TearDown() override {
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    messages_.reset();
    ResetConvertLayer();
  }

  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
  OpenVamo2D converter_;
};

// A converter fixture whose parts, made by NewPart, are freed when the test
// ends.
class PartOwningFixture : public ConverterFixture {
 protected:
  Index* NewPart() {
    Index* e = nullptr;
    EXPECT_EQ(NewEntity(&e), kDbOk);
    owned_.push_back(std::make_unique<EntityOwner>());
    owned_.back()->e = e;
    return e;
  }

 private:
  struct EntityOwner {
    Index* e = nullptr;
    ~EntityOwner() { FreeEntityChain(e); }
  };
  std::vector<std::unique_ptr<EntityOwner>> owned_;
};

}  // namespace converttest
