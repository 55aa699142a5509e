// Hooks through which the exam model reaches the layers above it, which install them at start-up.
// The exam library never links those layers; an unset hook does nothing.
#pragma once

class CCTExam;
class CWFExam;

// Stores a topography exam again in the database; 1 when it was stored.
using SaveCTExamHook = int (*)(CCTExam& exam);
inline SaveCTExamHook g_SaveCTExamHook = nullptr;

inline int SaveCTExamThroughHook(CCTExam& exam) { return g_SaveCTExamHook ? g_SaveCTExamHook(exam) : 0; }

// Stores a wavefront exam again in the database; 1 when it was stored.
using SaveWFExamHook = int (*)(CWFExam& exam);
inline SaveWFExamHook g_SaveWFExamHook = nullptr;

inline int SaveWFExamThroughHook(CWFExam& exam) { return g_SaveWFExamHook ? g_SaveWFExamHook(exam) : 0; }

// Whether the database accepts writes: the rule by which the exam dialogs enable OK.
using DatabaseWritableHook = bool (*)();
inline DatabaseWritableHook g_DatabaseWritableHook = nullptr;

inline bool IsDatabaseWritableThroughHook() { return g_DatabaseWritableHook && g_DatabaseWritableHook(); }
