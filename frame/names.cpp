// The parser base names, one table per parser set, in registration order.
#include "frame/names.h"

// Supplies the base names from which FrameInit builds each parser's declaration: "Gcc" becomes
// "int _GccErrorInfo", and the part after "int " goes to AddErrorInfoName. FrameInit reads a table
// up to its nullptr, so that entry must stay last. The extern declarations in names.h give these
// const arrays external linkage, so the include has to stay.
const char* const kParserNames1[] = {
    "2500AD_8051", "AcuCobol", "ALink", "Archimedes", "Asm51", "Asm56", "Asm96", "Avocet",
    "BorlandMake", "ByteCraftC", "CFW", "CrossCode", "Gcc", "iC96", "IntelC386", "Intermet",
    "LiantCOBOL85", "MSCobol", "MSLink", "MapInfo", "MicrotecC", "ObjectView", "OracleSQL",
    "PCLint1", "PCLint2", "PLM51", "PLM96", "SGIFortran77", "Sierra", "ThompsonAWK", "UNIBench",
    "VHDL", "VLC", "Watcom", "White68", "WhitesmithC", "ZilogZ8",
    nullptr};

const char* const kParserNames2[] = {
    "ArmCC", "CFront", "CvtIni", "DSPA", "EiffelS", "FrankC51", "FrankAsm51", "FrankLink51",
    "GenAsm", "Grok", "HP68kAsm", "HP68kC", "IBMSet", "InstallShield", "ic960", "Introl",
    "IntrolLink", "Motorola", "MPAsm", "MPAsmLST", "MicroStation", "MicrotecAsm80", "MicrotecCpp",
    "MicrotecH8", "NewHighC", "RealiaCobol", "TLink", "TMS320C", "UniwareC", "VADS", "WLink",
    "WatcomF77",
    nullptr};

// A name may begin with a digit, because the underscore put before it keeps the function name a
// valid identifier: "4GL" gives "_4GLErrorInfo".
const char* const kParserNames3[] = {
    "AvMac11", "PPL", "SymantecDeutsch", "Lod180", "AvocetHiTech", "4GL", "FrankAsm51_494",
    "WebLint", "Perl5", "Archimedes68HC11", "2500AD_6502", "VSL", "DiabCpp", "DiabLink",
    "2500AD_Z8000", "Silos3", "PowerBASIC", "ViewLogic", "ArmCC22", "BSO_8051", "SofttoolsZ80",
    "SofttoolsLink", "IARC", "IARAsm", "Delphi", "Aztec68kROM", "IARXLink", "OrganonCC86",
    "OrganonASM86", "NCR_Cpp", "KeilC51", "IntrolAS11", "MetaLink", "AA6502", "Avocet6502",
    "ByteCraftMPC", "MCC68K", "VisualAge", "TopSpeed", "MicrotecAsmLink180", "IntelAsm86",
    "TexasInstTMS320", "AvocetHiTechCG",
    nullptr};

const char* const kParserNames4[] = {
    "F77L3", "PowerPC", "HICROSS", "D3AS", "D3CA", "D3CB", "MicrotecNewH8", "BSOAsm196", "NeuronC",
    "IntrolC68331", "MasmA51",
    nullptr};

// The bound must match the one in names.h. A slot left without a table would be null, and
// FrameInit would read through it.
const char* const* const kParserNameTables[4] = {kParserNames1, kParserNames2, kParserNames3, kParserNames4};
