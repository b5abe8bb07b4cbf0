/*
 * Marks declarations as exported while the library is built and as imported for its users.
 */
#pragma once

#if defined(_WIN32)
#  if defined(VARO_DEVSERVICE_EXPORTS)
#    define VARO_DEVSERVICE_API __declspec(dllexport)
#  else
#    define VARO_DEVSERVICE_API __declspec(dllimport)
#  endif
#else
#  define VARO_DEVSERVICE_API __attribute__((visibility("default")))
#endif
