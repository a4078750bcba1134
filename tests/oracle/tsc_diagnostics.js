// The diagnostics tsc reports for a project, from the TypeScript compiler
// API, one JSON object a line: the answer for what `tsc --noEmit -p
// tsconfig.json` prints as text. The diagnostics are gathered, sorted and
// deduplicated as tsc itself does before it prints them.
//
//   node tsc_diagnostics.js TYPESCRIPT_MODULE_DIR tsconfig.json
"use strict";
const path = require("path");
const ts = require(process.argv[2]);
const project = process.argv[3];

const host = {...ts.sys, onUnRecoverableConfigFileDiagnostic: (d) => { throw new Error(ts.flattenDiagnosticMessageText(d.messageText, "\n")); }};
const config = ts.getParsedCommandLineOfConfigFile(project, {}, host);
const program = ts.createProgram({
  rootNames: config.fileNames,
  options: config.options,
  projectReferences: config.projectReferences,
  configFileParsingDiagnostics: ts.getConfigFileParsingDiagnostics(config),
});

const all = program.getConfigFileParsingDiagnostics().slice();
const configCount = all.length;
all.push(...program.getSyntacticDiagnostics());
if (all.length === configCount) {
  all.push(...program.getOptionsDiagnostics());
  all.push(...program.getGlobalDiagnostics());
  if (all.length === configCount) all.push(...program.getSemanticDiagnostics());
}
for (const d of ts.sortAndDeduplicateDiagnostics(all)) {
  const out = {
    file: null, line: null, column: null,
    category: ts.DiagnosticCategory[d.category].toLowerCase(),
    code: "TS" + d.code,
    text: ts.flattenDiagnosticMessageText(d.messageText, "\n"),
  };
  if (d.file) {
    const at = d.file.getLineAndCharacterOfPosition(d.start);
    out.file = path.relative(process.cwd(), d.file.fileName).split(path.sep).join("/");
    out.line = at.line + 1;
    out.column = at.character + 1;
  }
  process.stdout.write(JSON.stringify(out) + "\n");
}
