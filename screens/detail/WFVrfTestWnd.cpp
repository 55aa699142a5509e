/*
 * Forwards all but the unnamed pointer to the base's test-window constructor.
 */
#include "screens/detail/WFVrfTestWnd.h"

CWFVrfTestWnd::CWFVrfTestWnd(CWnd* parent, const RECT& rect, void*, CWFExam* exam, CMapSettings* records)
    : CWFSingleVrfWnd(TestWindow{}, parent, rect, exam, records)
{
}
