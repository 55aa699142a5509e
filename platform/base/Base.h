// Everything of the platform base layer in one include.
#pragma once

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/Shell.h"
#include "platform/base/String.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/base/Types.h"
