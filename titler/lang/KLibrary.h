// The language's library routines for C code: questions about commands, parameters and choices,
// text functions and conversions, a dynamic command call, frame control, node questions and the
// evaluator's arrays. Routines that answer text or numbers leave the answer in the running frame's
// result (@returnval) and return a pointer into it.
#pragma once
#include <afx.h>
#include <cstdint>

class KOBJ;
class KVAL;
class VAR;

int64_t scale_to_16_16(double a, double b);
int isqrt_round(int n);

int is_command_or_param(const KVAL* value);
KVAL* find_param_value(const char* command, const char* parameter);
int is_choice_param(const KVAL* value);
const char* choice_text(const KVAL* parameter, int n, int help);
int choice_position(const KVAL* parameter, const char* name, int countFlag);
int choice_flag(const KVAL* parameter, int n);

int string_length(const char* text);
int string_find(const char* text, const char* part, int last);
const char* substring(const char* text, int start, int length);
const char* string_upper(const char* text);
const char* string_lower(const char* text);
int value_int(const KVAL* value);
KVAL* string_to_number(const char* text);
const char* value_text(KVAL* value);
int fourcc_to_int(const char* text);
const char* int_to_fourcc(int value);
const char* value_type_name(const KVAL* value);
const char* class_name(const KOBJ* object, int lower);
int is_nonempty(const char* text);
int values_equal(const KVAL* a, const KVAL* b);

KVAL* call_command(const KVAL* command, int count, int noEcho, int quiet);
void frame_set_exit(int level, int mark, int force);
void frame_request_stop();
KVAL* node_info(KOBJ* object, int kind);

VAR* find_array(const char* name);
int sort_arrays(int count, const char* result, const char* key1, const char* key2,
                const char* key3, int dir1, int dir2, int dir3);
int split_to_array(const char* text, const char* result, const char* separators);
int read_table_file(const char* result, const char* file, const char* startMark, int skip,
                    const char* endMark, int columns, const char* separators, const char* folder);
int join_arrays(const char* result, const char* first, const char* second, int key1, int key2,
                int count, int firstOnly);
