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

" The lines `doviriva parse` prints: file:line:column: severity: message,
" with the column, the line or the whole location left out when the message
" has none, and the ": message" part when it has no text.
CompilerSet errorformat=
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %trror,
      \%f:%l:%c:\ %tarning,
      \%f:%l:\ %trror:\ %m,
      \%f:%l:\ %tarning:\ %m,
      \%f:%l:\ %trror,
      \%f:%l:\ %tarning,
      \%f:\ %trror:\ %m,
      \%f:\ %tarning:\ %m,
      \%f:\ %trror,
      \%f:\ %tarning,
      \%trror:\ %m,
      \%tarning:\ %m,
      \%trror,
      \%tarning

let &cpo = s:cpo_save
unlet s:cpo_save
