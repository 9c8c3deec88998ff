#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/asset_kinds.h"
#include "engine/content/json_reader.h"
#include "engine/core/object.h"

namespace engine {

class Fsm;

// A flow-graph file: variables, events, global transitions, states with their actions and
// transitions, the start state. The asset kind "FlowGraph"; its assets run through Fsm.
class FlowGraphAsset : public Object {
 public:
  // Reads and checks a graph file; a defect throws ContentError naming the file and the place.
  // The globals it declares are made when missing.
  static std::unique_ptr<FlowGraphAsset> Read(const AssetSource& source);
  // The same for graph text that names no assets.
  static std::unique_ptr<FlowGraphAsset> FromText(std::string_view text, const std::string& file);

  const std::string& file() const { return file_; }

 private:
  friend class Fsm;
  // Sets up a copy of the graph; throws ContentError.
  void BuildInto(Fsm& fsm) const;

  std::string file_;
  Json document_;
  std::map<std::string, Ref<Object>, std::less<>> assets_;
};

}  // namespace engine
