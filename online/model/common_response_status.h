/*
 * Defines the outcomes a reply can carry and the table through which the engine's reflection finds
 * their names.
 */
#pragma once

// The status of every reply and the error text of the transports, sent and compared by name.

#include <span>

#include "engine/core/reflection.h"

namespace com::tvk::common::model::response {

// The values count up from 0 by position and the name table repeats those numbers, so both must
// change together. Inserting a value after ERR_TIMEOUT (2) would move ERR_UNAUTHORIZED from 3 to
// 4, while the table still gave 3 for it.
enum class CommonResponseStatus {
  SUCCESS,
  UNINITIALIZED,
  ERR_TIMEOUT,
  ERR_UNAUTHORIZED,
  ERR_NO_PERMISSION,
  ERR_INVALID_PARAMS,
  ERR_AUTHENTICATION_FAILED,
  ERR_PROCESSING_ERROR,
  ERR_LOCK_FAILED,
  ERR_DB_UPDATE_FAILED,
  ERR_SERVER_MAINTENANCE,
  ERR_PLAYER_NOT_FOUND,
  ERR_PLATFORM_ALREADY_BOUND,
  ERR_PLAYER_ALREADY_EXISTS,
  ERR_PLAYER_BANNED,
  ERR_HTTP_ERROR,
  ERR_NETWORK_ERROR,
};

}  // namespace com::tvk::common::model::response

template <>
struct engine::EnumNames<com::tvk::common::model::response::CommonResponseStatus> {
  static std::span<const EnumEntry> Get() {
    // Static, because the returned span refers to the array and does not own it.
    static const EnumEntry e[] = {
        {0, "SUCCESS"},
        {1, "UNINITIALIZED"},
        {2, "ERR_TIMEOUT"},
        {3, "ERR_UNAUTHORIZED"},
        {4, "ERR_NO_PERMISSION"},
        {5, "ERR_INVALID_PARAMS"},
        {6, "ERR_AUTHENTICATION_FAILED"},
        {7, "ERR_PROCESSING_ERROR"},
        {8, "ERR_LOCK_FAILED"},
        {9, "ERR_DB_UPDATE_FAILED"},
        {10, "ERR_SERVER_MAINTENANCE"},
        {11, "ERR_PLAYER_NOT_FOUND"},
        {12, "ERR_PLATFORM_ALREADY_BOUND"},
        {13, "ERR_PLAYER_ALREADY_EXISTS"},
        {14, "ERR_PLAYER_BANNED"},
        {15, "ERR_HTTP_ERROR"},
        {16, "ERR_NETWORK_ERROR"},
    };
    return e;
  }
};
