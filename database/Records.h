// Every in-memory database record in one include, for the exam model, the dialogs and the
// database object.
#pragma once

#include "database/Address.h"
#include "database/Clinic.h"
#include "database/ExamHeader.h"
#include "database/Eye.h"
#include "database/Group.h"
#include "database/Patient.h"
#include "database/Physician.h"
