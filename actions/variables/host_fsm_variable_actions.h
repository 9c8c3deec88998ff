#pragma once

// Actions that let a sub-graph read a variable of its host graph into one of its own
// variables (GetHostFsm + type) or write a value into a host variable (SetHostFsm + type), the
// host variable named by text. One template per direction; the members differ only in the
// variable type.

#include <string>

#include "actions/every_frame_action.h"
#include "engine/flow/fsm.h"
#include "engine/flow/variables.h"

namespace host_fsm_detail {

enum class Direction { Get, Set };

template <class V, Direction D>
class HostFsmVariableAction : public EveryFrameAction {
 public:
  engine::FsmString variableName;
  // Receives the host variable's value (get) or is written into it (set).
  V value;

  template <class Visitor>
  void VisitFields(Visitor& v) {
    v("variableName", variableName);
    v(D == Direction::Get ? "result" : "setValue", value);
    v("everyFrame", everyFrame);
  }

  void Reset() override {
    variableName = engine::FsmString::None();
    value = V::None();
  }

 protected:
  void Work() override {
    if (value.IsNone()) return;
    engine::Fsm* host = Fsm() ? Fsm()->Host() : nullptr;
    if (!host) return;
    V* hostVariable = host->Variables().template Get<V>(variableName.Value());
    if (!hostVariable) {
      LogWarning("Could not find variable: " + variableName.Value());
      return;
    }
    if constexpr (D == Direction::Get)
      value.SetValue(hostVariable->Value());
    else
      hostVariable->SetValue(value.Value());
  }
};

}  // namespace host_fsm_detail

template <class V>
using GetHostFsm = host_fsm_detail::HostFsmVariableAction<V, host_fsm_detail::Direction::Get>;
template <class V>
using SetHostFsm = host_fsm_detail::HostFsmVariableAction<V, host_fsm_detail::Direction::Set>;

using GetHostFsmBool = GetHostFsm<engine::FsmBool>;
using SetHostFsmBool = SetHostFsm<engine::FsmBool>;
using GetHostFsmColor = GetHostFsm<engine::FsmColor>;
using SetHostFsmColor = SetHostFsm<engine::FsmColor>;
using GetHostFsmEnum = GetHostFsm<engine::FsmEnum>;
using SetHostFsmEnum = SetHostFsm<engine::FsmEnum>;
using GetHostFsmFloat = GetHostFsm<engine::FsmFloat>;
using SetHostFsmFloat = SetHostFsm<engine::FsmFloat>;
using GetHostFsmGameObject = GetHostFsm<engine::FsmGameObject>;
using SetHostFsmGameObject = SetHostFsm<engine::FsmGameObject>;
using GetHostFsmInt = GetHostFsm<engine::FsmInt>;
using SetHostFsmInt = SetHostFsm<engine::FsmInt>;
using GetHostFsmObject = GetHostFsm<engine::FsmObject>;
using SetHostFsmObject = SetHostFsm<engine::FsmObject>;
using GetHostFsmQuaternion = GetHostFsm<engine::FsmQuaternion>;
using SetHostFsmQuaternion = SetHostFsm<engine::FsmQuaternion>;
using GetHostFsmRect = GetHostFsm<engine::FsmRect>;
using SetHostFsmRect = SetHostFsm<engine::FsmRect>;
using GetHostFsmString = GetHostFsm<engine::FsmString>;
using SetHostFsmString = SetHostFsm<engine::FsmString>;
using GetHostFsmVector2 = GetHostFsm<engine::FsmVector2>;
using SetHostFsmVector2 = SetHostFsm<engine::FsmVector2>;
using GetHostFsmVector3 = GetHostFsm<engine::FsmVector3>;
using SetHostFsmVector3 = SetHostFsm<engine::FsmVector3>;
