" Vim compiler file
" Compiler:	doviriva (walks a captured build log, one GNU-style line per message)
"
" Install: copy this file to ~/.vim/compiler/ (or put editors/vim on
" 'runtimepath'), then
"   :compiler doviriva
"   :make build.log        walks build.log and fills the quickfix list
"   :cfile out.txt         or read `doviriva parse` output saved earlier
"
" Settings, read when :compiler runs:
"   g:doviriva_tool      the tool whose output the log holds (default Gcc)
"   g:doviriva_program   the program to run (default doviriva)
"   g:doviriva_options   further options for `doviriva parse` (default none)
" b:doviriva_tool etc. take precedence for the current buffer.

if exists("current_compiler")
  finish
endif
let current_compiler = "doviriva"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

function! s:Setting(name, default) abort
  return get(b:, 'doviriva_' . a:name, get(g:, 'doviriva_' . a:name, a:default))
endfunction

let s:makeprg = s:Setting('program', 'doviriva') . ' parse --tool ' . s:Setting('tool', 'Gcc')
if s:Setting('options', '') !=# ''
  let s:makeprg .= ' ' . s:Setting('options', '')
endif
let s:makeprg .= ' $*'
execute 'CompilerSet makeprg=' . escape(s:makeprg, ' \|"')
unlet s:makeprg

" The lines `doviriva parse` prints: file:line:column: level: text [code],
" the level error, warning or note (quickfix types e, w and n); the column,
" the line or the whole location left out when the message has none, and
" ": text" when it has no text. A message with a line but no file starts
" "line L, column C:" or "line L:" (a line of the current buffer).
let s:efm = []
for s:where in ['%f:%l:%c: ', '%f:%l: ', 'line %l\, column %c: ', 'line %l: ', '%f: ', '']
  for s:level in ['%trror', '%tarning', '%tote']
    let s:efm += [s:where . s:level . ': %m', s:where . s:level]
  endfor
endfor
execute 'CompilerSet errorformat=' . escape(join(s:efm, ','), ' \|"')
unlet s:efm s:where s:level

let &cpo = s:cpo_save
unlet s:cpo_save
