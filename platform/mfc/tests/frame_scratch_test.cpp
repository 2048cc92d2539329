/*
 * Loads a frame from IDR_FRAME_SDI with a view class in its create context, then creates a ScrView
 * by hand inside a second plain frame, printing both results instead of asserting them.
 */
#include "frame_kit.h"
using namespace frametest;
namespace {
class ScrView : public CView {
    DECLARE_DYNCREATE(ScrView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ScrView, CView)
TEST_F(FrameTest, Scratch) {
    CFrameWnd* p = new CFrameWnd;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(ScrView);
    BOOL b = p->LoadFrame(IDR_FRAME_SDI, WS_OVERLAPPEDWINDOW|FWS_ADDTOTITLE, NULL, &ctx);
    printf("loadframe %d\n", b);
    CView* v = new ScrView;
    CFrameWnd* f = new CFrameWnd; f->Create(NULL, "y");
    printf("view create %d\n", v->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0,0,0,0), f, AFX_IDW_PANE_FIRST, &ctx));
}
}
