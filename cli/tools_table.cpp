// What `doviriva list` says of each of the library's parsers: a one-line
// description, a sample message (its lines as the tool prints them, taken
// from the tool's log in tests/data/detect) and the further names --tool
// takes for it.
#include <cstring>

#include "cli/tools.h"

namespace cli {

namespace {

// NoteOf searches these rows from the top, so their order matters only if two rows share a base:
// the first would win. Fields are positional: adjacent literals join into one string, so a
// sample's lines need the '\n' inside the quotes, and a comma lost between two fields would merge
// them, shift the rest and leave the last pointer null. Backslashes and quotes are escaped, so
// "C:\\lib.a51" reads C:\lib.a51. Samples are not unique (Avocet and ZilogZ8 share one), so a
// sample cannot serve as a key. Aliases stay "" rather than null when there are none.
constexpr ParserNote kNotes[] = {
    {"2500AD_8051", "2500 A.D. 8051 cross assembler: the error under the listing line", "",
     "Input Filename : prog.a51\n"
     "  42  0010  MOV A,#X\n"
     "      ***** Undefined symbol *****"},
    {"AcuCobol", "ACUCOBOL COBOL compiler", "",
     "PROG.CBL, line 12: Warning: data truncated"},
    {"ALink", "ALINK linker: errors naming the object module", "",
     "Error[12]: undefined symbol (mod.obj)"},
    {"Archimedes", "Archimedes C cross compiler: a caret line above the message", "",
     "-----^\n"
     "\"a.c\",12  Error[33]: bad"},
    {"Asm51", "8051 assembler (ASM51): \"Error in LINE/LINE in FILE\" with a caret line", "",
     "Error in 12/34 in \"C:\\lib.a51\": bad operand\n"
     "\n"
     "  ^"},
    {"Asm56", "Motorola DSP56000 assembler", "",
     "**** 12 [t.asm 34]: ERROR --- Undefined symbol"},
    {"Asm96", "Intel ASM-96 assembler listing: line table and error list", "",
     "SOURCE FILE: A.A96\n"
     "#3 LINE 20\n"
     "#4\tLINE 22\n"
     "ERRORS:\n"
     "  ERROR #3 UNDEFINED SYMBOL"},
    {"Avocet", "Avocet cross assembler", "",
     "a.asm: 12: undefined symbol"},
    {"BorlandMake", "Borland MAKE", "",
     "Fatal: 'x.obj' does not exist"},
    {"ByteCraftC", "Byte Craft C cross compiler", "",
     "ERROR a.c 12:5: bad"},
    {"CFW", "Clarion for Windows compiler: line messages under the module's name", "",
     "prog.app compiled\n"
     "Line 7: CAUTION!, label never used"},
    {"CrossCode", "CrossCode C cross compiler", "",
     "x:\"a.c\"line 3: warning dead code"},
    {"Gcc", "GCC, Clang and other tools printing file:line[:column]: messages (GNU style)", "gcc, g++, clang, cc",
     "src/a.c:12: undefined reference"},
    {"iC96", "Intel iC-96 C compiler", "",
     "*** Remark 3 of a.c: text"},
    {"IntelC386", "Intel iC-386 C compiler", "",
     "*** ERROR AT LINE 5 OF A.C: bad thing"},
    {"Intermet", "Intermetrics C cross compiler: messages with continuation lines", "",
     ":E1:a.c:12: undefined x\n"
     "   continued here"},
    {"LiantCOBOL85", "Liant RM/COBOL-85 compiler listing", "",
     "000012 MOVE A TO B.\n"
     "xxxxx    $\n"
     "**   1)  12: E  data name undefined"},
    {"MSCobol", "Microsoft COBOL compiler listing", "",
     "    12  MOVE X TO Y.\n"
     "* 12-S*****    *\n"
     "**    Undefined name"},
    {"MSLink", "Microsoft LINK linker", "",
     "a.obj(a.c) : error L2029: '_f' : unresolved external"},
    {"MapInfo", "MapInfo MapBasic compiler", "",
     "(a.mb:7) Bad name. Missing quote."},
    {"MicrotecC", "Microtec Research C cross compiler", "",
     "\"\\src\\a.c\", line 8 pos 3; (E) undeclared"},
    {"ObjectView", "ObjectView compiler: messages grouped under the file they belong to", "",
     "Compilation messages for main.cv\n"
     "*** [Line:12,Col:5]\n"
     "   Undefined type"},
    {"OracleSQL", "Oracle Pro*C precompiler (PCC- messages)", "",
     "Precompiling emp.pc\n"
     "  12  ....^\n"
     "PCC-S-0001: bad"},
    {"PCLint1", "PC-lint: \"file line Kind N: text\" with a marker line above", "",
     "        _\n"
     "a.c  14  Warning 522: Expected void"},
    {"PCLint2", "PC-lint: \"file line:column Kind N: text\"", "",
     "a.c 14:7 Error 10: Expecting ';'"},
    {"PLM51", "Intel PL/M-51 compiler", "",
     "*** WARNING 150 IN 3 (LINE #3), NO EFFECT"},
    {"PLM96", "Intel PL/M-96 compiler", "",
     "*** ERROR 2 (LINE 17): BAD SYNTAX"},
    {"SGIFortran77", "SGI Fortran 77 compiler", "",
     "Error on line 12 of prog.f: syntax error"},
    {"Sierra", "Sierra Systems C cross compiler", "",
     "foo.c, 12: warning: x not set"},
    {"ThompsonAWK", "Thompson AWK (TAWK)", "",
     "awk: fatal error in prog.awk near line 4: syntax error"},
    {"UNIBench", "UNIBench compiler: file, line and column in columns", "",
     "main.c                                       17    4  undefined name"},
    {"VHDL", "VHDL compiler: \"KIND: file(line): text\"", "",
     "WARNING: top.vhd(30): signal never read"},
    {"VLC", "VLC compiler: \"file(line): code text\"", "",
     "foo.c(12): E1 bad token"},
    {"Watcom", "Watcom C/C++ compiler", "",
     "foo.c(7): Warning! W201: unreachable code"},
    {"White68", "Whitesmiths 68000 C cross compiler", "",
     "#error p1 a.c:42 missing ;"},
    {"WhitesmithC", "Whitesmiths C compiler", "",
     "#error p1 a.c:42 missing ;"},
    {"ZilogZ8", "Zilog Z8 assembler", "",
     "a.asm: 12: undefined symbol"},
    {"ArmCC", "ARM C compiler (armcc)", "",
     "foo.c: 12: Warning: unused"},
    {"CFront", "Cfront C++ translator", "",
     "\"a.C\", line 5: warning: x unused"},
    {"CvtIni", "CvtIni: initialisation file converter", "",
     "Line 12: bad key"},
    {"DSPA", "DSPA DSP assembler", "",
     "\"prog.asm\", line 40: undefined label"},
    {"EiffelS", "Eiffel/S Eiffel compiler", "",
     "Error code: VEEN in line 12 of class FOO:\n"
     "Unknown identifier `x'\n"
     " in routine `make'\n"
     "Class path : \"/home/u/foo.e\""},
    {"FrankC51", "Franklin C51 compiler", "",
     "*** ERROR C202 IN LINE 12 OF MAIN.C: 'x': undefined identifier"},
    {"FrankAsm51", "Franklin A51 assembler listing", "",
     "*** ____^\n"
     "    listing line\n"
     "*** ERROR #5, LINE #12, SYNTAX ERROR"},
    {"FrankLink51", "Franklin L51 linker", "",
     "*** WARNING 1: UNRESOLVED EXTERNAL SYMBOL"},
    {"GenAsm", "GenAsm assembler: \"file line N: text\"", "",
     "foo.asm line 12: undefined symbol"},
    {"Grok", "Grok: Microsoft-style \"file(line) : error Cnnnn:\" messages", "",
     "a.c(10) : error C2065: 'x': undeclared"},
    {"HP68kAsm", "HP 68000 assembler", "",
     "\"prog.s\", line 14; ** ERROR: undefined symbol"},
    {"HP68kC", "HP 68000 C cross compiler: a caret line above the message", "",
     "\t\t   ^\n"
     "\"a.c\", 12: warning: unused x"},
    {"IBMSet", "IBM C Set compiler (EDC messages)", "",
     "foo.c(12:5) : error EDC0123: bad thing"},
    {"InstallShield", "InstallShield script compiler", "",
     "setup.rul (line 12): Error 3: x"},
    {"ic960", "Intel ic960 C compiler (i960)", "",
     "\t\t   ^\n"
     "ic960 ERROR 123: \"foo.c\" 34 - syntax error"},
    {"Introl", "Introl C cross compiler", "",
     "main.c: 42 warning - unused variable"},
    {"IntrolLink", "Introl linker", "",
     "In File: 'main.o'"},
    {"Motorola", "Motorola assembler", "",
     "ERROR x.asm 12: y"},
    {"MPAsm", "Microchip MPASM assembler", "",
     "Error[113] foo.asm 12 : Symbol not previously defined (x)"},
    {"MPAsmLST", "Microchip MPASM listing file", "",
     "Error: Symbol not previously defined (xyz)\n"
     "00012   0000 3000  movlw xyz"},
    {"MicroStation", "MicroStation MDL compiler", "",
     "f.mc(7): WARNING: z"},
    {"MicrotecAsm80", "Microtec Research 8080 assembler listing", "",
     "Cmdline: asm80 main.asm\n"
     "1       ORG 100H\n"
     "42      MOV A,B\n"
     " ** ERROR: (12) Undefined symbol"},
    {"MicrotecCpp", "Microtec Research C++ cross compiler", "",
     "\"C:\\\\src\\\\a.c\", line 12: error: undefined x"},
    {"MicrotecH8", "Microtec Research H8 assembler", "",
     "*** ERROR (12) Undefined symbol"},
    {"NewHighC", "MetaWare High C compiler, newer message format", "",
     "E \"a.c\",L3/C9: one"},
    {"RealiaCobol", "Realia COBOL compiler: messages in copybooks and the source", "",
     "START COPY (20) CUSTREC.CPY\n"
     "  3 (21) E  first\n"
     "RESUME SOURCE"},
    {"TLink", "Borland TLINK linker", "",
     "Error: Undefined symbol _foo in module main.c"},
    {"TMS320C", "TI TMS320 C compiler", "",
     "\"A.C\", line 12: [E0001] bad thing"},
    {"UniwareC", "Uniware C cross compiler", "",
     "ucc:\"a.c\"line 12: error undefined x"},
    {"VADS", "Verdix Ada compiler (VADS)", "",
     "a.ada, line 12, char 5:warning: x"},
    {"WLink", "Watcom WLINK linker", "",
     "file foo.obj(bar.c): undefined symbol _x"},
    {"WatcomF77", "Watcom FORTRAN 77 compiler", "",
     "foo.for(12): *ERR* SX-02 column 5, bad statement"},
    {"AvMac11", "Avocet AVMAC 68HC11 assembler", "",
     "-----> C:\\src\\a.mac:12 ERROR undefined symbol"},
    {"PPL", "PCBoard Programming Language compiler", "",
     "prog.ppl E 102: undefined variable X on line 14"},
    {"SymantecDeutsch", "Symantec C++ compiler, German messages", "",
     "    int x = y;\n"
     "foo.c(12) : Fehler: undefiniert"},
    {"Lod180", "LOD180 Z180 linker: undefined symbols with their module table", "",
     "ERROR (104) Undefined symbol FOO\n"
     "    Module      File\n"
     "    ------      ----\n"
     "main    main"},
    {"AvocetHiTech", "Avocet HI-TECH C compiler", "",
     "C:\\hitech\\a.c: 12: undefined identifier: x"},
    {"4GL", "Informix 4GL compiler: messages marked into the source", "",
     "|   The symbol (x) has not been defined.\n"
     "| See error number -4369."},
    {"FrankAsm51_494", "Franklin A51 assembler 4.94", "",
     "*** ERRORS #24 IN 15 (C:\\src\\a.a51, LINE 15): SYNTAX ERROR"},
    {"WebLint", "Weblint HTML checker", "",
     "index.html(12): unclosed <B>"},
    {"Perl5", "Perl 5 interpreter", "",
     "Global symbol \"%x\" requires explicit package name (did you forget to declare \"my %x\"?) at syn.pl line 5."},
    {"Archimedes68HC11", "Archimedes 68HC11 C compiler", "",
     "-----^\n"
     "\"main.s07\",45  Error[12]: Undefined symbol"},
    {"2500AD_6502", "2500 A.D. 6502 cross assembler", "",
     "     ***** TEST.ASM  LINE: 45\n"
     "  12 *** Undefined symbol ***"},
    {"VSL", "VSL compiler: \"\\\"file\\\"(line.column): text\"", "",
     "\"a.vsl\"(12.5): syntax error"},
    {"DiabCpp", "Diab Data C/C++ compiler (dcc)", "",
     "\"a.c\", line 12: error (dcc:1525): identifier x not declared"},
    {"DiabLink", "Diab Data linker (dld)", "",
     "dld.exe: a in file zz.o"},
    {"2500AD_Z8000", "2500 A.D. Z8000 cross assembler", "",
     "Input  Filename : test.asm\n"
     "Output Filename : test.obj\n"
     "   45  0012  LD R1,#FOO\n"
     "      *****  Undefined symbol  *****"},
    {"Silos3", "SILOS III Verilog simulator", "",
     "error# 2.01 line 12 of top.v\n"
     "Undeclared identifier x\n"},
    {"PowerBASIC", "PowerBASIC compiler", "",
     "C:\\PB\\TEST.BAS(12:5): Error 426: Variable expected"},
    {"ViewLogic", "Viewlogic schematic and netlist tools", "",
     "Line 12: Warning <3> unused net"},
    {"ArmCC22", "ARM C compiler 2.2", "",
     "\"src/a.c\", line 12: Serious error: bad thing"},
    {"BSO_8051", "BSO/Tasking 8051 C compiler", "",
     "MAIN.C:\n"
     "    12: x = y\n"
     "E   undefined identifier 'y'"},
    {"SofttoolsZ80", "Softools Z80 assembler", "",
     "  test.z80[12] - Error 23: Undefined symbol"},
    {"SofttoolsLink", "Softools linker", "",
     "warning: something odd"},
    {"IARC", "IAR C compiler", "",
     "\"a.c\",3  Error[65]: expected a \";\""},
    {"IARAsm", "IAR assembler", "",
     "Error in 12 : Undefined symbol\n"
     "    12  LDAA FOO\n"
     "             ^"},
    {"Delphi", "Borland Delphi compiler", "",
     "Unit1.pas(12) Error: Undeclared identifier: 'x'"},
    {"Aztec68kROM", "Manx Aztec C 68000 ROM compiler", "",
     "src/a.c:12: ERROR 41: missing semicolon"},
    {"IARXLink", "IAR XLINK linker", "",
     "Warning[6]: a (util.r90 )"},
    {"OrganonCC86", "Organon CC86 C compiler", "",
     "CC86-E-SYNTAX: a.c: 12: missing ;"},
    {"OrganonASM86", "Organon AS86 assembler", "",
     "AS86-E-UNDEF: C:\\src\\a.asm:12:undefined symbol"},
    {"NCR_Cpp", "NCR C++ compiler: messages continued after a backslash", "",
     "E, foo.c(12,5) undefined identifier 'x' used \\\n"
     "in expression"},
    {"KeilC51", "Keil C51 compiler", "",
     "*** ERROR C202 IN LINE 12 OF MAIN.C: 'x': undefined identifier"},
    {"IntrolAS11", "Introl AS11 68HC11 assembler", "",
     " ***** inc.s 5 - undefined symbol"},
    {"MetaLink", "MetaLink 8051 cross assembler", "",
     "Line #12, ERROR #23: Undefined symbol"},
    {"AA6502", "AA6502 6502 assembler", "",
     "test.asm (12, 5): Undefined label"},
    {"Avocet6502", "Avocet 6502 assembler", "",
     "test.asm Line 12 - Error 5: Undefined symbol"},
    {"ByteCraftMPC", "Byte Craft MPC C compiler: a caret line above the message", "",
     "            ^\n"
     "Error expected expression"},
    {"MCC68K", "Microtec Research MCC68K C compiler", "",
     "\"m.c\", line 12 pos 5; (E) undeclared x"},
    {"VisualAge", "IBM VisualAge C++ compiler", "",
     "a.cpp(12:5) : error EDC0123: bad"},
    {"TopSpeed", "TopSpeed Modula-2 compiler", "",
     "(test.mod 12,5) Undeclared identifier"},
    {"MicrotecAsmLink180", "Microtec Research Z180 assembler and linker", "",
     "ERROR: (12) undefined label FOO"},
    {"IntelAsm86", "Intel ASM86 assembler listing", "",
     "ASSEMBLER INVOKED BY:  C:\\ASM86.EXE FOO.ASM DEBUG\n"
     "\n"
     "*** ERROR #38 IN LINE 12 UNDEFINED SYMBOL"},
    {"TexasInstTMS320", "TI TMS320 assembler", "",
     "\"x.asm\", line 7: illegal opcode"},
    {"AvocetHiTechCG", "Avocet HI-TECH C code generator", "",
     "C:\\src\\a.c:12: undefined"},
    {"F77L3", "Lahey F77L3 Fortran compiler", "",
     "File a.for, line 12: bad\n"
     "Fatal - syntax error in statement"},
    {"PowerPC", "PowerPC C cross compiler", "",
     "\"a.c\", line 12: undefined x"},
    {"HICROSS", "HIWARE HI-CROSS C compiler", "",
     "x.c(12): undefined symbol"},
    {"D3AS", "D3AS assembler", "",
     "a.s:ERROR: in line 12: bad operand"},
    {"D3CA", "D3CA C compiler: \"file: line: text\"", "",
     "a.c: 12: undeclared x"},
    {"D3CB", "D3CB C compiler: \"\\\"file\\\", line N: text\"", "",
     "\"a.c\", line 12: undefined x"},
    {"MicrotecNewH8", "Microtec Research H8 assembler, newer listing format", "",
     "  12  000010  MOV.W R1,R2\n"
     "  ***** ERROR (214) Illegal operand"},
    {"BSOAsm196", "BSO/Tasking ASM196 assembler listing", "",
     "  SOURCE FILE: prog.a96\n"
     "  12  LD AX,#1\n"
     "*** ERROR #12 IN STMT 4 (LINE 12), bad operand"},
    {"NeuronC", "Echelon Neuron C compiler", "",
     "Error: a.nc, 12\n"
     "  missing semicolon"},
    {"IntrolC68331", "Introl C compiler for the 68331: messages under the source line", "",
     "File: main.c\n"
     "12: x = y +;\n"
     "******  syntax error"},
    {"MasmA51", "A51 8051 macro assembler listing", "",
     "ASSEMBLER INVOKED BY: C:\\A51\\A51.EXE PROG.A51 DEBUG\n"
     "  12  MOV A,X\n"
     "*** ERROR #12, LINE #12, undefined symbol"},
};

}  // namespace

// The match is exact in letter case and looks at the base name alone: "Gcc" finds the thirteenth
// row, while "gcc" finds nothing even though it is listed there as an alias. A caller holding a
// name typed by the user therefore has to resolve it to a tool's base first. The pointer returned
// leads into the constant table, so it stays valid for the whole run and must not be freed.
const ParserNote* NoteOf(const std::string& base) {
  // The reference matters: the address of the row itself is returned, and a loop variable held by
  // value would leave the caller with a pointer to a dead copy. The comparison goes through
  // std::string, so it is by content and over the whole name: "Archimedes" stops at its own row,
  // and "Archimedes68HC11" passes that row and goes on to its own further down.
  for (const ParserNote& note : kNotes)
    if (base == note.base) return &note;
  // Reached when no row has this base, as with an empty name, an alias, a name in other letter
  // case, or a format such as "Rustc". Null is an ordinary answer here and no error is raised, so
  // a caller must test for it before reading the description, aliases or sample. A parser added to
  // the library without a row in the table also ends up here.
  return nullptr;
}

}  // namespace cli
