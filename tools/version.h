/*
** version.h: the release version the tools print.  It comes from the
** VERSION file at the top of the tree, through the build (cmake/version.cmake).
*/
#pragma once

#ifndef TVX_VERSION
#error "TVX_VERSION is set by the build from the VERSION file"
#endif
