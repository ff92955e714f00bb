// Precompiled header of the application library: the heavy, stable headers only.
#pragma once
#include "pch_core.h"
#include <QWidget>
