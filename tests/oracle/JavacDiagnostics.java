// The javac diagnostics of one compile through the compiler's own API
// (javax.tools), one JSON object a line, in the order javac reports them:
//
//   java --add-exports jdk.compiler/com.sun.tools.javac.api=ALL-UNNAMED \
//        --add-exports jdk.compiler/com.sun.tools.javac.code=ALL-UNNAMED \
//        --add-exports jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED \
//        tests/oracle/JavacDiagnostics.java OPTION... -- FILE...
//
// compiles FILE... with OPTION... (the options of the javac command line the
// log was made with) and prints, for each diagnostic: "kind", "file" (as
// given, or null), "line", "column" (javac's, tabs expanded to 8),
// "char_column" (from 1, in characters: the column the caret printed under
// the source line stands at, tabs counted as one), "key" (javac's message
// key), "lint" (the lint category of a lint warning, which javac prints in
// brackets: "[rawtypes]"), "message" (the API's text, names in full) and
// "text" (the same message as the command line words it: javac's own
// formatter of the compile, with simple names and "where" clauses).
// Nothing is written but the classes the options ask for.

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;
import com.sun.tools.javac.api.BasicJavacTask;
import com.sun.tools.javac.api.ClientCodeWrapper;
import com.sun.tools.javac.util.JCDiagnostic;
import com.sun.tools.javac.util.Log;

public class JavacDiagnostics {
  static String quote(String s) {
    if (s == null) return "null";
    StringBuilder b = new StringBuilder("\"");
    for (int i = 0; i < s.length(); ++i) {
      char c = s.charAt(i);
      switch (c) {
        case '"': b.append("\\\""); break;
        case '\\': b.append("\\\\"); break;
        case '\n': b.append("\\n"); break;
        case '\r': b.append("\\r"); break;
        case '\t': b.append("\\t"); break;
        default:
          if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
          else b.append(c);
      }
    }
    return b.append('"').toString();
  }

  // The column from 1 in characters of a position, from the source text.
  static long charColumn(Diagnostic<? extends JavaFileObject> d) {
    if (d.getSource() == null || d.getPosition() == Diagnostic.NOPOS) return -1;
    try {
      CharSequence text = d.getSource().getCharContent(true);
      int at = (int) d.getPosition();
      int start = at;
      while (start > 0 && text.charAt(start - 1) != '\n' && text.charAt(start - 1) != '\r') --start;
      return at - start + 1;
    } catch (IOException e) {
      return -1;
    }
  }

  public static void main(String[] args) throws IOException {
    List<String> options = new ArrayList<>();
    List<File> files = new ArrayList<>();
    boolean inFiles = false;
    for (String a : args) {
      if (!inFiles && a.equals("--")) inFiles = true;
      else if (inFiles) files.add(new File(a));
      else options.add(a);
    }
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    DiagnosticCollector<JavaFileObject> seen = new DiagnosticCollector<>();
    PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);
    try (StandardJavaFileManager fm = javac.getStandardFileManager(seen, Locale.getDefault(), StandardCharsets.UTF_8)) {
      Iterable<? extends JavaFileObject> units = fm.getJavaFileObjectsFromFiles(files);
      BasicJavacTask task = (BasicJavacTask) javac.getTask(null, fm, seen, options, null, units);
      Log log = Log.instance(task.getContext());  // the context is let go after the compile
      task.call();
      for (Diagnostic<? extends JavaFileObject> d : seen.getDiagnostics()) {
        JCDiagnostic jc = d instanceof JCDiagnostic ? (JCDiagnostic) d
            : d instanceof ClientCodeWrapper.DiagnosticSourceUnwrapper ? ((ClientCodeWrapper.DiagnosticSourceUnwrapper) d).d
            : null;
        String file = d.getSource() == null ? null : d.getSource().getName();
        String lint = jc != null && jc.getLintCategory() != null ? jc.getLintCategory().option : null;
        String text = null;
        if (jc != null) {
          // format() starts the formatter afresh for each diagnostic (the
          // type variables it names T#1, T#2 in its "where" clauses), as
          // the command line's report does; then the message alone.
          log.getDiagnosticFormatter().format(jc, Locale.getDefault());
          text = log.getDiagnosticFormatter().formatMessage(jc, Locale.getDefault());
        }
        out.println("{\"kind\": " + quote(d.getKind().name()) + ", \"file\": " + quote(file)
            + ", \"line\": " + d.getLineNumber() + ", \"column\": " + d.getColumnNumber()
            + ", \"char_column\": " + charColumn(d) + ", \"key\": " + quote(d.getCode())
            + ", \"lint\": " + quote(lint) + ", \"message\": " + quote(d.getMessage(Locale.getDefault()))
            + ", \"text\": " + quote(text) + "}");
      }
    }
  }
}
