/*
 * Defines VARO_MODEL_API, which on Windows exports symbols while the library itself is built and
 * imports them otherwise.
 */
#pragma once

#if defined(_WIN32)
#  if defined(VARO_MODEL_EXPORTS)
#    define VARO_MODEL_API __declspec(dllexport)
#  else
#    define VARO_MODEL_API __declspec(dllimport)
#  endif
#else
#  define VARO_MODEL_API __attribute__((visibility("default")))
#endif
