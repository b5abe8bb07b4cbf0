/*
 * Marks public classes for export while the library is built, otherwise for import.
 */
#pragma once

#if defined(_WIN32)
#  if defined(VARO_DATABASE_EXPORTS)
#    define VARO_DATABASE_API __declspec(dllexport)
#  else
#    define VARO_DATABASE_API __declspec(dllimport)
#  endif
#else
#  define VARO_DATABASE_API __attribute__((visibility("default")))
#endif
