/*
 * Copies field values between two reflected objects and redirects the object references among
 * them. CopyFields lists both sides with a Collector, pairs the fields by position and assigns
 * them; RemapObjectRefs then descends into lists and, through a Remapper, into structs.
 */
#include "engine/core/reflection.h"

namespace engine {
namespace {
class Collector : public FieldVisitor {
 public:
  std::vector<FieldRef> fields;
  void Visit(std::string_view, FieldRef f) override { fields.push_back(f); }
};

class Remapper : public FieldVisitor {
 public:
  explicit Remapper(const ObjectRemap& remap) : remap_(remap) {}
  void Visit(std::string_view, FieldRef f) override { RemapObjectRefs(f, remap_); }

 private:
  const ObjectRemap& remap_;
};
}  // namespace

void RemapObjectRefs(FieldRef field, const ObjectRemap& remap) {
  switch (field.kind()) {
    case FieldKind::ObjectRef: {
      Object* current = field.ops->getObject(field.ptr);
      auto it = remap.find(current);
      // A reference that is not in the table stays as it is, so links to objects outside it
      // survive.
      if (it != remap.end()) field.ops->setObject(field.ptr, it->second);
      break;
    }
    case FieldKind::List: {
      const size_t n = field.ops->size(field.ptr);
      for (size_t i = 0; i < n; ++i) RemapObjectRefs(field.ops->element(field.ptr, i), remap);
      break;
    }
    case FieldKind::Struct: {
      Remapper r(remap);
      field.ops->visit(field.ptr, r);
      break;
    }
    default:
      break;
  }
}

void CopyFields(const std::function<void(FieldVisitor&)>& visitSource,
                const std::function<void(FieldVisitor&)>& visitTarget, const ObjectRemap* remap) {
  Collector src, dst;
  visitSource(src);
  visitTarget(dst);
  const size_t n = std::min(src.fields.size(), dst.fields.size());
  for (size_t i = 0; i < n; ++i) {
    // OpsFor keeps one table per type, so equal pointers mean equal types, which assign needs for
    // its casts.
    if (src.fields[i].ops != dst.fields[i].ops) continue;  // lists differ only if types differ
    dst.fields[i].ops->assign(dst.fields[i].ptr, src.fields[i].ptr);
    if (remap) RemapObjectRefs(dst.fields[i], *remap);
  }
}

}  // namespace engine
