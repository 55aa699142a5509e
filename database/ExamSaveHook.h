// The exam model sits below the database object and saves an exam through this hook, which the
// database layer installs at start-up. Until then nothing is stored and the result is 0.
#pragma once

class CExam;

// 1 when the exam was stored, else 0.
using ExamSaveHook = int (*)(CExam& exam);

inline ExamSaveHook g_ExamSaveHook = nullptr;

inline ExamSaveHook SetExamSaveHook(ExamSaveHook hook)
{
  ExamSaveHook previous = g_ExamSaveHook;
  g_ExamSaveHook = hook;
  return previous;
}

inline int SaveExamThroughHook(CExam& exam) { return g_ExamSaveHook ? g_ExamSaveHook(exam) : 0; }
