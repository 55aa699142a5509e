// The measured astigmatism a topography exam's pre-operative record starts from: the Sim K pair,
// the corneal wavefront's and, with a wavefront exam of the eye, the entire eye's.
#pragma once

class CCTExam;
class CWFExam;

// Fills the Sim K pair (only when the exam's Sim K is valid), the corneal wavefront pair at a
// 2 mm radius and, when wf is given, the entire-eye pair at up to 2 mm, each also as the pair in
// use; cylinders in plus notation, rounded to 0.01 D.
void FillMeasuredAstigmatism(CCTExam& ct, const CWFExam* wf);
