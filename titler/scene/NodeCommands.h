// The tree-walking and transform commands of the title designer and the tree operations on the
// current document used by the language and the splines.
#pragma once
class ACTION;
#include <cstdint>
#include <initializer_list>

#include "lang/KVAL.h"

class DNODE;
class KOBJ;

// One node operation with its arguments, applied to each node of a scope.
struct NODE_FUNCTOR {
    enum Kind {
        ORIGIN,
        TRANSLATE,
        MOVE,
        SCALE,
        SCALE_SW,
        SCALE_SE,
        SCALE_NW,
        SCALE_NE,
        POSITION,
        WIDTH,
        HEIGHT,
        SIZE,
        SIZE_SW,
        SIZE_SE,
        SIZE_NW,
        SIZE_NE,
        ROTATE,
        SKEW
    };
    NODE_FUNCTOR(Kind kind, std::initializer_list<double> values, int relative);
    void operator()(DNODE* node) const;

    Kind kind;
    double args[6] = {0, 0, 0, 0, 0, 0};
    int pin = -1;
    int relative = 1;
};

// { and }: the current object steps to its last child node or to its parent node (staying put
// when there is none). Answers the current object.
DNODE* cmd_begin_block();
DNODE* cmd_end_block();
// The navigation calls as actions, not run.
ACTION* action_begin_block();
ACTION* action_end_block();
int cmd_origin(double x, double y, int what);
int cmd_translate(double x, double y, int what, int pixel);
int cmd_move(double x, double y, int what, int pixel);
int cmd_position(double x, double y, int what, int pixel);
int cmd_scale(double s, double sx, double sy, int pin, int what, int absolute);
int cmd_size(double s, double sx, double sy, int pin, int what);
int cmd_width(double width, int what);
int cmd_height(double height, int what);
int cmd_rotate(double rz, int what, int absolute);
int cmd_skew(double skew, int pin, int what, int absolute);

// Steps the current object by a relation letter to a node of the tagged class ('s': the start
// becomes current). Answers the new current object.
DNODE* FindNode(int relation, DNODE* start, uint32_t tag, BOOL wrap);
// Attaches the node under the parent (or the current document's focus object) as last child, or
// in the parent's place with insert; "Node required" (naming the routine's parameter) for
// objects that are not display nodes.
void AttachNode(KOBJ* node, KOBJ* parent, int insert, const void* routine);
// Kind 0 unwraps the node, 1 detaches it, 2 detaches its children.
void RemoveNode(KOBJ* node, int kind, const void* routine);
// Makes the node held by the value current when it lies in the current tree; 0 and a value
// failure text otherwise.
int SetCurrentNode(const KVAL* value);
// The current document's focus object or current object as a K value (null without one), and
// the display node a value holds made the focus object (0 when it holds none).
void GetFocusObjectValue(KVAL* value);
int SetFocusObjectValue(const KVAL* value);
void GetCurrentObjectValue(KVAL* value);
// The current document's current object; null without a current document.
DNODE* GetCurrentObjectOrNull();
