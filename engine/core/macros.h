/*
 * The outer macro expands arguments such as __LINE__ before ## pastes them.
 */
#pragma once

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
