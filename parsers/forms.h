// The message lines today's versions of a few tool families print, beside
// the forms their parsers were first written for. Each family has a search
// pattern for steps::OtherFormFirst and steps::ReadOtherForm and a reader
// that takes the whole text of a line apart (cutting it in place): it
// reports file, line, column and message and returns the result, or returns
// 0 with nothing reported when the line is none of the family's forms. The
// message is the text behind the location, severity word and code kept (a
// program's name in front of a line without location is no part of it).
#pragma once
#include "parsers/steps.h"

namespace forms {

// IAR compilers and assemblers: «"file",12  Warning[Pe177]: text»,
// «file(12) : Error[Pe020]: text», «Fatal Error[Pe1696]: text» without a
// location; Error, Warning, Remark, Fatal error; codes of letters and
// digits. The column comes from a caret line right above.
extern const char* const kIarPattern;  // kForwardRegex
ParserResult IarLine(steps::Call& c, char* line);

// IAR linkers: «Error[e46]: Undefined external "f" referred in main (
// main.r43 )», «Fatal error[Li001]: text»; the object in the last
// parenthesis is looked up as a source file. The message is the whole line.
extern const char* const kIarLinkPattern;  // kForwardRegexNoCase
ParserResult IarLinkLine(steps::Call& c, char* line);

// Texas Instruments compilers, assemblers and linkers: «"file.c", line 12:
// warning #552-D: text», «"file.c", line 177 (col. 42): remark #1532-D:
// text», «error #10234-D: text» and «>> ERROR: text» without a file, and
// the assembler's «"x.asm", ERROR!   at line 5: [E0002] text» (whose
// message starts at the code, behind the location).
extern const char* const kTiPattern;  // kForwardRegexNoCase
ParserResult TiLine(steps::Call& c, char* line);
// The severity word a TI message starts with: error and fatal error 2,
// warning and remark 1; 0 for none.
ParserResult TiSeverity(const char* message);

// ARM compilers and linkers: «"file.c", line 354: warning #1-D: text» (any
// name between the quotes), «file.c(197): error:  #18: text»,
// «file.c:12:3: error: text», «Error: L6218E: text» and «armclang: error:
// text» without a file.
extern const char* const kArmPattern;  // kForwardRegexNoCase
ParserResult ArmLine(steps::Call& c, char* line);
// ArmLine but for the older compiler's «"b.c", line 3: Error: x» (a name
// without blanks, no code), which ArmCC22 reads as it always did.
ParserResult ArmLineAfterOldForm(steps::Call& c, char* line);

// Diab compilers: «"file.c", line 7: warning (dcc:1521): text» with any
// name between the quotes, «fatal error (etoa:4016): text» without a file.
extern const char* const kDiabPattern;  // kForwardRegexNoCase
ParserResult DiabLine(steps::Call& c, char* line);
// The severity word a Diab message starts with: error and fatal error 2,
// warning and info 1; 0 for none.
ParserResult DiabSeverity(const char* message);

// The Diab linker: «dld: warning: Undefined symbol 'f' in file 'main.o'»;
// the object named after "in file" or "defined in" is looked up as a C,
// C++ or assembler source.
extern const char* const kDiabLinkPattern;  // kForwardRegexNoCase
ParserResult DiabLinkLine(steps::Call& c, char* line);

// Microsoft C/C++ as printed today: «a.c(10): warning C4101: text»,
// «a.cpp(101,11): error C2143: text», «a.h(5): note: see declaration of
// 'x'» and «a.h(5) : see declaration of 'x'» (notes, result 1),
// «cl : Command line warning D9002: text» without a file; the project that
// MSBuild appends is dropped.
extern const char* const kMsvcPattern;  // kForwardRegexNoCase
ParserResult MsvcLine(steps::Call& c, char* line);

// Microsoft LINK as printed today: «main.obj : error LNK2019: text»,
// «LINK : fatal error LNK1181: text» (no file), «lib.lib(mod.obj) :
// warning LNK4006: text» (the member is the file).
extern const char* const kMsLinkPattern;  // kForwardRegexNoCase
ParserResult MsLinkLine(steps::Call& c, char* line);

// HICROSS and its successors: «Test1.c(570): WARNING C4448: text», also
// with blanks in the name; ERROR, FATAL, WARNING, INFORMATION.
ParserResult HicrossLine(steps::Call& c, char* line);
// The severity word a HICROSS message starts with: ERROR and FATAL 2,
// WARNING and INFORMATION 1; 0 for none.
ParserResult HicrossSeverity(const char* message);

}  // namespace forms
