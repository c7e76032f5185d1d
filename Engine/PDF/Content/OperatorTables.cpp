// The operator tables of the six interpretation modes. Each is sorted by
// byte-wise comparison of the names (the two quote operators first), which
// FindOperator's binary search relies on; an operator has the same operand
// count and kinds in every table it appears in.
#include "Engine/PDF/Content/ContentInterpreter.h"

#include <cstring>

namespace {

// clang-format off
const DPKOperatorEntry kRenderTable[] = {
    {"\"", 3, {2, 2, 3, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_DQuote},
    {"'", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Quote},
    {"B", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_B},
    {"B*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BStar},
    {"BDC", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BDC},
    {"BI", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BI},
    {"BMC", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BMC},
    {"BT", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BT},
    {"BX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"CS", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_CS},
    {"DP", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Do", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Do},
    {"EI", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"EMC", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_EMC},
    {"ET", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ET},
    {"EX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"F", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f},
    {"G", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_G},
    {"ID", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"J", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_J},
    {"K", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_K},
    {"M", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_M},
    {"MP", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Q},
    {"RG", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_RG},
    {"S", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_S},
    {"SC", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_SC},
    {"SCN", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_SCN},
    {"T*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TStar},
    {"TD", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TD},
    {"TJ", 1, {5, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TJ},
    {"TL", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TL},
    {"Tc", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tc},
    {"Td", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Td},
    {"Tf", 2, {4, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tf},
    {"Tj", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tj},
    {"Tm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_Tm},
    {"Tr", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tr},
    {"Ts", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Ts},
    {"Tw", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tw},
    {"Tz", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tz},
    {"W", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_W},
    {"W*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_WStar},
    {"b", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_b},
    {"b*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_bStar},
    {"c", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_c},
    {"cm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_cm},
    {"cs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_cs},
    {"d", 2, {5, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d},
    {"d0", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d0},
    {"d1", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_d1},
    {"f", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f},
    {"f*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_fStar},
    {"g", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_g},
    {"gs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_gs},
    {"h", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_h},
    {"i", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_i},
    {"j", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_j},
    {"k", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_k},
    {"l", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_l},
    {"m", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_m},
    {"n", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_n},
    {"q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_q},
    {"re", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_re},
    {"rg", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_rg},
    {"ri", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ri},
    {"s", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_s},
    {"sc", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sc},
    {"scn", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_scn},
    {"sh", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sh},
    {"v", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_v},
    {"w", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_w},
    {"y", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_y},
};

// Text mode knows 22 operators, and each one points to a handler of the _Text family. Besides the
// text operators themselves it keeps cm, q, Q and gs, Do for XObjects and BI for inline images.
// Path, colour and marked-content operators have no entry, and neither does Tr, so FindOperator
// returns null for them in this mode. q and Q must stay a pair from the same family, here
// Op_q_Text and Op_Q_Text, so that what one saves is what the other restores.
const DPKOperatorEntry kTextTable[] = {
    {"\"", 3, {2, 2, 3, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_DQuote_Text},
    {"'", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Quote_Text},
    {"BI", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BI_Text},
    {"BT", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BT_Text},
    {"Do", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Do_Text},
    {"ET", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ET_Text},
    {"Q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Q_Text},
    {"T*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TStar_Text},
    {"TD", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TD_Text},
    {"TJ", 1, {5, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TJ_Text},
    {"TL", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TL_Text},
    {"Tc", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tc_Text},
    {"Td", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Td_Text},
    {"Tf", 2, {4, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tf_Text},
    {"Tj", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tj_Text},
    {"Tm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_Tm_Text},
    {"Ts", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Ts_Text},
    {"Tw", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tw_Text},
    {"Tz", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tz_Text},
    {"cm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_cm_Text},
    {"gs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_gs_Text},
    {"q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_q_Text},
};

// Every operator of kTextTable is here too, with 19 more: marked content, the compatibility pair
// BX and EX, Tr, the glyph operators d0 and d1, the nonstroking colour operators, and M, i and w.
// The stroking colour operators such as G and RG are absent. The handlers are mixed: showing text,
// BT, ET, q, Q, gs, Do and BI use the _Text family, while text state, text positioning and cm use
// the same handlers as kRenderTable. Tf has its own handler, Op_Tf_TextMC, shared with
// kRecordTable. A form run in DPK_MODE_TEXT_MARKED is always interpreted again, so this table
// serves repeated passes over the same content.
const DPKOperatorEntry kTextMarkedTable[] = {
    {"\"", 3, {2, 2, 3, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_DQuote_Text},
    {"'", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Quote_Text},
    {"BDC", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BDC},
    {"BI", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BI_Text},
    {"BMC", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BMC},
    {"BT", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BT_Text},
    {"BX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"DP", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Do", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Do_Text},
    {"EMC", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_EMC},
    {"ET", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ET_Text},
    {"EX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"M", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_M},
    {"MP", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Q_Text},
    {"T*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TStar},
    {"TD", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TD},
    {"TJ", 1, {5, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TJ_Text},
    {"TL", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TL},
    {"Tc", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tc},
    {"Td", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Td},
    {"Tf", 2, {4, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tf_TextMC},
    {"Tj", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tj_Text},
    {"Tm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_Tm},
    {"Tr", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tr},
    {"Ts", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Ts},
    {"Tw", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tw},
    {"Tz", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tz},
    {"cm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_cm},
    {"cs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_cs},
    {"d0", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d0},
    {"d1", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_d1},
    {"g", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_g},
    {"gs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_gs_Text},
    {"i", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_i},
    {"k", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_k},
    {"q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_q_Text},
    {"rg", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_rg},
    {"sc", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sc},
    {"scn", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_scn},
    {"w", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_w},
};

// Path construction and painting go to a _Graphics family of handlers, while clipping, colour,
// line style, cm, gs, q and Q use the same ones as kRenderTable. SCN, scn and sh are the
// exception: they take the _Record handlers, so a change to those three reaches this mode as well
// as DPK_MODE_RECORD. Do and BI have no entry, so the lookup finds no handler for XObjects or
// inline images here. Tz is the only text operator present. F and f share one handler, as they do
// in the render and record tables.
const DPKOperatorEntry kGraphicsTable[] = {
    {"B", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_B_Graphics},
    {"B*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BStar_Graphics},
    {"CS", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_CS},
    {"F", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f_Graphics},
    {"G", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_G},
    {"J", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_J},
    {"K", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_K},
    {"M", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_M},
    {"Q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Q},
    {"RG", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_RG},
    {"S", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_S_Graphics},
    {"SC", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_SC},
    {"SCN", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_SCN_Record},
    {"Tz", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tz},
    {"W", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_W},
    {"W*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_WStar},
    {"b", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_b_Graphics},
    {"b*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_bStar_Graphics},
    {"c", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_c_Graphics},
    {"cm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_cm},
    {"cs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_cs},
    {"d", 2, {5, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d},
    {"f", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f_Graphics},
    {"f*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_fStar_Graphics},
    {"g", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_g},
    {"gs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_gs},
    {"h", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_h_Graphics},
    {"i", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_i},
    {"j", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_j},
    {"k", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_k},
    {"l", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_l_Graphics},
    {"m", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_m_Graphics},
    {"n", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_n_Graphics},
    {"q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_q},
    {"re", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_re_Graphics},
    {"rg", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_rg},
    {"ri", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ri},
    {"s", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_s_Graphics},
    {"sc", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sc},
    {"scn", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_scn_Record},
    {"sh", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sh_Record},
    {"v", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_v_Graphics},
    {"w", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_w},
    {"y", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_y_Graphics},
};

// This mode accepts what kRenderTable accepts except EI and ID, which leaves 71 entries, drawn
// from several handler families. Paths, Do, sh, SCN, scn and ET use _Record handlers; BT and the
// text-showing operators use the _Text ones; Tf uses Op_Tf_TextMC; state operators, BI, q and Q
// are those of kRenderTable. A change to a _Text handler therefore has to suit recording too. BT
// and ET come from different families here, unlike in the two text tables, so the two handlers
// must keep agreeing on the state they share. CDPKTilingPattern::Record selects this mode when it
// is given a collector.
const DPKOperatorEntry kRecordTable[] = {
    {"\"", 3, {2, 2, 3, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_DQuote_Text},
    {"'", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Quote_Text},
    {"B", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_B_Record},
    {"B*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BStar_Record},
    {"BDC", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BDC},
    {"BI", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BI},
    {"BMC", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BMC},
    {"BT", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_BT_Text},
    {"BX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"CS", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_CS},
    {"DP", 2, {4, 6, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Do", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Do_Record},
    {"EMC", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_EMC},
    {"ET", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ET_Record},
    {"EX", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"F", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f_Record},
    {"G", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_G},
    {"J", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_J},
    {"K", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_K},
    {"M", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_M},
    {"MP", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Nop},
    {"Q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Q},
    {"RG", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_RG},
    {"S", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_S_Record},
    {"SC", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_SC},
    {"SCN", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_SCN_Record},
    {"T*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TStar},
    {"TD", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TD},
    {"TJ", 1, {5, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TJ_Text},
    {"TL", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_TL},
    {"Tc", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tc},
    {"Td", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Td},
    {"Tf", 2, {4, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tf_TextMC},
    {"Tj", 1, {3, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tj_Text},
    {"Tm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_Tm},
    {"Tr", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tr},
    {"Ts", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Ts},
    {"Tw", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tw},
    {"Tz", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tz},
    {"W", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_W},
    {"W*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_WStar},
    {"b", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_b_Record},
    {"b*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_bStar_Record},
    {"c", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_c_Record},
    {"cm", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_cm},
    {"cs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_cs},
    {"d", 2, {5, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d},
    {"d0", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_d0},
    {"d1", 6, {2, 2, 2, 2, 2, 2, 0, 0}, &CDPKContentInterpreter::Op_d1},
    {"f", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_F_f_Record},
    {"f*", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_fStar_Record},
    {"g", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_g},
    {"gs", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_gs},
    {"h", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_h_Record},
    {"i", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_i},
    {"j", 1, {1, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_j},
    {"k", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_k},
    {"l", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_l_Record},
    {"m", 2, {2, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_m_Record},
    {"n", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_n_Record},
    {"q", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_q},
    {"re", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_re_Record},
    {"rg", 3, {2, 2, 2, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_rg},
    {"ri", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_ri},
    {"s", 0, {8, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_s_Record},
    {"sc", -4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sc},
    {"scn", -5, {7, 7, 7, 7, 7, 0, 0, 0}, &CDPKContentInterpreter::Op_scn_Record},
    {"sh", 1, {4, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_sh_Record},
    {"v", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_v_Record},
    {"w", 1, {2, 0, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_w},
    {"y", 4, {2, 2, 2, 2, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_y_Record},
};

// With Tf as its single entry, this mode reacts to font selection and nothing else: FindOperator
// returns null for any other name, even for those that show text. The binary search works
// unchanged on one entry. It starts with lo = -1 and hi = 1, probes index 0 once, and then either
// returns that entry or finds the gap closed. As no q or Q is handled, Op_Tf_Fonts cannot count on
// the graphics state being saved and restored around it.
const DPKOperatorEntry kFontsTable[] = {
    {"Tf", 2, {4, 2, 0, 0, 0, 0, 0, 0}, &CDPKContentInterpreter::Op_Tf_Fonts},
};
// clang-format on

template <size_t N>
const DPKOperatorEntry* Table(const DPKOperatorEntry (&table)[N], int* count)
{
    // N is deduced from the array reference, so the length follows the table when an entry is
    // added or removed and there is no separate constant to keep in step. It works only with a
    // real array: a plain pointer would not match the parameter. A caller that needs just the
    // table may pass a null count.
    if (count != nullptr)
        *count = static_cast<int>(N);
    // The array decays to a pointer to its first entry. The tables have static storage, so the
    // pointer stays valid for the whole run of the program and nobody has to free it.
    return table;
}

} // namespace

// Maps a mode to its table and, through count, to the number of entries. The length has to travel
// with the pointer because the tables carry no end marker; reading past count runs off the array.
// Entries come back in the sorted order of the table itself, not as a copy. A new mode needs both
// a table and a case here, since without the case it silently gets the render table.
const DPKOperatorEntry* CDPKContentInterpreter::GetTable(int mode, int* count)
{
    switch (mode) {
    case DPK_MODE_TEXT:
        return Table(kTextTable, count);
    case DPK_MODE_TEXT_MARKED:
        return Table(kTextMarkedTable, count);
    case DPK_MODE_GRAPHICS:
        return Table(kGraphicsTable, count);
    case DPK_MODE_RECORD:
        return Table(kRecordTable, count);
    case DPK_MODE_FONTS:
        return Table(kFontsTable, count);
    // DPK_MODE_RENDER has no case of its own and arrives here, together with any value that is not
    // one of the five above. The result is thus never null, which lets FindOperator index the
    // table without checking it.
    default:
        return Table(kRenderTable, count);
    }
}

// Finds the entry for an operator name by binary search between two exclusive bounds. Looking up
// BT in text mode starts with lo = -1 and hi = 22: index 10 is TL, so hi = 10; index 4 is Do, so
// hi = 4; index 1 is the single quote, so lo = 1; index 2 is BI, so lo = 2; index 3 is BT and is
// returned. The result points into the static table, so it may be kept but not freed. It depends
// on the mode: the same name can give another handler, or none, in another table.
const DPKOperatorEntry* CDPKContentInterpreter::FindOperator(const char* name, int mode)
{
    // strcmp must not be given a null pointer, so this test has to come before the search. The
    // caller gets the same null as for an unknown operator and cannot tell the two cases apart.
    if (name == nullptr)
        return nullptr;
    // GetTable overwrites this with the table's length, which is at least 1 because no table is
    // empty.
    int count = 0;
    const DPKOperatorEntry* table = GetTable(mode, &count);
    // Both bounds lie just outside the table and are never read themselves. Throughout the search,
    // entries at or below lo sort before the name and entries at or above hi sort after it.
    // Starting at 0 instead of -1 would leave the first entry, the double quote in three of the
    // tables besides render, unprobed.
    int lo = -1;
    int hi = count;
    // A gap of 1 means no entry is left between the bounds. The largest table has 73 entries, a
    // starting gap of 74, so at most seven probes are needed.
    while (hi - lo > 1) {
        // With a gap of at least 2, mid falls strictly between lo and hi. It is therefore a valid
        // index, and each pass narrows the range, so the loop ends. The sum is never negative
        // here, even with lo at -1: hi is then at least 1.
        const int mid = (lo + hi) / 2;
        // The comparison is case-sensitive, which matters because g and G, or q and Q, are
        // different operators. It compares bytes as unsigned values: capitals come before small
        // letters, so DP precedes Do, and a name precedes its longer forms, so B comes before B*.
        // An entry added out of this order can become unreachable and can hide its neighbours as
        // well.
        const int order = std::strcmp(table[mid].name, name);
        if (order < 0)
            lo = mid;
        else if (order > 0)
            hi = mid;
        else
            return &table[mid];
    }
    // The bounds have met without a match. Tr in text mode ends this way: the probes hit TL, Ts,
    // Tf, Tj and Tm, leaving lo = 15 and hi = 16 with nothing between. Null is an ordinary result,
    // since most tables leave out operators that others handle, so callers must test for it before
    // using the entry.
    return nullptr;
}
