// Per tool, what only it prints. One line a tool:
//   tool | code shapes (blank-separated) | names and banners (comma-separated) | words (comma-separated)
//        | source files (blank-separated: extensions, any case, or whole names)
// A code shape counts on a line the tool's parser reports, in the lines of
// that message; a source file in the file of a message it reports; a name or
// a word anywhere in the sample (a word as printed, case and all). In a
// shape, 9 is a run of digits.
namespace cli {

// Holds the evidence for all tools as one text constant, a line for each tool, with no code to
// run. The position between the bars gives a field its meaning, so an empty field before a filled
// one must keep its bar, while empty fields at the end of a line may be left out. The declaration
// before the definition is needed: a const object at namespace scope has internal linkage in C++,
// and without the extern no other source file could link to the array.
extern const char kEvidenceTable[];
// The delimiter "table" lets entries hold quotes, backslashes and parentheses, as in "source
// file)"; only )table" ends the text, which begins with a newline. A bar cannot occur inside an
// entry, nor a comma inside a name or word, nor a blank inside a shape or file. Shapes may be
// shared: C9 stands for Grok, ArmCC and Flake8 among others, so a code alone need not settle the
// tool. Case separates some words: "Build FAILED" is MSBuild's, "BUILD FAILED" Gradle's. As 9
// matches digits alone, PCC-S-9 is needed beside PCC-9.
const char kEvidenceTable[] = R"table(
Gcc             |                                                   | gcc, g++, cc1, cc1plus, collect2, clang, clang++, /usr/bin/ld, ld.lld | In function, In file included from, first use in this function, -Werror=, [-W
Grok            | C9 D9                                             | cl.exe, cl /c, Microsoft (R) C/C++ Optimizing Compiler, Microsoft (R) 32-bit C/C++ | Error executing cl.exe
MSLink          | LNK9 L9                                           | link.exe, Microsoft (R) Incremental Linker, Microsoft (R) Segmented Executable Linker | unresolved external symbol, unresolved externals
IARC            | Pe9 Pa9 Pg9 Pt9 Li9 Go9                           | iccarm, icc8051, iccavr, icc430, iccrx, iccrl78, IAR C/C++ Compiler, IAR ANSI C/C++ Compiler, IAR Systems
IARAsm          | As9                                               | iasmarm, a8051, iasm430, IAR Assembler
IARXLink        | e9 w9                                             | xlink, ilinkarm, IAR Universal Linker, IAR ELF Linker
TMS320C         | #9-D #9                                           | cl2000, cl430, cl6x, cl470, cl55, armcl, Texas Instruments, ti-cgt | detected in the compilation of, ULP
TexasInstTMS320 |                                                   | asm500, dspa, TMS320 COFF Assembler
ArmCC           | #9-D #9 C9                                        | armcc, armcpp, ARM C/C++ Compiler, ARM Compiler, RVCT | Serious error
ArmCC22         |                                                   | ARM C Compiler 2.2, ARM C compiler, Norcroft
DiabCpp         | dcc:9 dplus:9 etoa:9                              | dcc, dplus, Diab Data, Wind River Compiler
DiabLink        | dld:9                                             | dld, Diab Data Linker
HICROSS         | C9 L9 A9                                          | HI-CROSS, HIWARE, chc12, chc08, chc16, Freescale HC12 Compiler | INFORMATION
PCLint1         |                                                   | PC-lint, lint-nt, Gimpel, FlexeLint      | --- Module:
PCLint2         |                                                   | PC-lint, lint-nt, Gimpel, FlexeLint      | --- Module:
Delphi          | E9 W9 F9 H9                                       | dcc32, dcc64, Delphi, Embarcadero, Borland Delphi | Could not compile used unit    | .pas .dpr .dpk
OracleSQL       | PCC-9 PCC-S-9 PCC-W-9 PCC-I-9 PCC-F-9 ORA-9 PLS-9 | Pro*C, Pro*C/C++, Oracle and/or its affiliates, Oracle Corporation |                                | .pc .pcc .sql .pls .pkb .pks
VisualAge       | 9-9                                               | xlc, xlC, xlc_r, VisualAge, IBM XL C, IBM(R) XL
IBMSet          | EDC9                                              | icc.exe, IBM C Set, IBM VisualAge C++
Watcom          | W9 E9                                             | wcc, wcc386, wpp386, wcl386, Watcom, Open Watcom
WLink           |                                                   | wlink, Open Watcom Linker, WATCOM Linker
KeilC51         |                                                   | Keil, uVision, C51 COMPILER V, C51.EXE
FrankC51        |                                                   | Franklin
MicroStation    |                                                   | mcomp, MicroStation, MDL
Rustc           | E9                                                | rustc, cargo                             | aborting due to, For more information about this error | .rs
TypeScript      | TS9                                               | tsc                                      |                                | .ts .tsx .mts .cts
ShellCheck      | SC9                                               | shellcheck                               | For more information:          | .sh .bash .ksh .dash
Hadolint        | DL9 SC9                                           | hadolint                                 |                                | Dockerfile Containerfile .dockerfile
Flake8          | E9 W9 F9 C9                                       | flake8                                   |                                | .py .pyi
Pylint          | E9 W9 C9 R9                                       | pylint, Your code has been rated         |                                | .py .pyi
Mypy            |                                                   | mypy                                     | source file), source files), Success: no issues found | .py .pyi
Cppcheck        |                                                   | cppcheck
ClangTidy       |                                                   | clang-tidy                               | warnings generated
MSBuild         | MSB9 CS9 C9 LNK9                                  | MSBuild, Microsoft (R) Build Engine      | Build FAILED, .vcxproj, .csproj | .cs .vb .fs .csproj .vcxproj
Javac           |                                                   | javac                                    | symbol:, Recompile with -Xlint, uses or overrides a deprecated API | .java
Gradle          |                                                   | gradle, gradlew                          | BUILD FAILED, FAILURE: Build failed, > Task | .java .kt .kts .gradle .groovy
Maven           |                                                   | mvn, Apache Maven                        | [ERROR], BUILD FAILURE, [INFO] | .java .kt .groovy
CMake           |                                                   | cmake, CMakeLists.txt                    | CMake Error, CMake Warning, Configuring incomplete | CMakeLists.txt .cmake
Ninja           |                                                   | ninja                                    | ninja: build stopped, FAILED:
Go              |                                                   | go build, go vet                         | # command-line-arguments       | .go
Swift           |                                                   | swiftc, swift build                      |                                | .swift
Kotlin          |                                                   | kotlinc                                  |                                | .kt .kts
GHC             | GHC-9                                             | ghc, cabal, stack                        | error: [GHC-                   | .hs .lhs
Terraform       |                                                   | terraform                                | Terraform                      | .tf .tfvars
Yamllint        |                                                   | yamllint                                 |                                | .yaml .yml
ESLint          |                                                   | eslint                                   | problems (                     | .js .jsx .mjs .cjs .ts .tsx .vue
Rubocop         |                                                   | rubocop                                  | offenses detected, files inspected | .rb .rake .gemspec Gemfile Rakefile
Nasm            |                                                   | nasm                                     |                                | .asm .nasm
Zig             |                                                   | zig build                                |                                | .zig
Python          |                                                   | python, python3                          | Traceback (most recent call last) | .py
Pytest          |                                                   | pytest                                   | short test summary info, test session starts | .py
Node            |                                                   | node, npm                                | UnhandledPromiseRejection      | .js .mjs .cjs
PHP             |                                                   | php                                      | PHP Parse error, PHP Warning   | .php
Perlcritic      |                                                   | perlcritic                               |                                | .pl .pm .t
Lua             |                                                   | lua, luac                                |                                | .lua
OCaml           |                                                   | ocaml, ocamlfind, dune                   |                                | .ml .mli
Erlang          |                                                   | erlc                                     |                                | .erl .hrl
Elixir          |                                                   | mix compile, elixir                      |                                | .ex .exs
Dart            |                                                   | dart analyze                             |                                | .dart
Gnat            |                                                   | gnatmake, gnatbind, gprbuild             |                                | .adb .ads
Gfortran        |                                                   | gfortran                                 |                                | .f .for .ftn .f90 .f95 .f03 .f08
FreePascal      |                                                   | fpc, Free Pascal Compiler                |                                | .pas .pp .lpr
Bazel           |                                                   | bazel                                    |                                | .bzl BUILD WORKSPACE
Ansible-lint    |                                                   | ansible-lint                             |                                | .yml .yaml
)table";

}  // namespace cli
