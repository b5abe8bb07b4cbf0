/*
 * Lets one macro export the library's classes in its own build and import them elsewhere.
 */
#pragma once

#if defined(_WIN32)
#  if defined(ZT_INPLACEEDIT_EXPORTS)
#    define ZT_INPLACEEDIT_API __declspec(dllexport)
#  else
#    define ZT_INPLACEEDIT_API __declspec(dllimport)
#  endif
#else
#  define ZT_INPLACEEDIT_API __attribute__((visibility("default")))
#endif
