/*
 * Constructs the child frame by handing the parent straight to ZkChildFrame.
 */
#include "ChildFrame.h"

CChildFrame::CChildFrame(QWidget* parent) : ZkChildFrame(parent) {}
