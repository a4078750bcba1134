	.text
	.globl	foo
foo:
	xorl	%eax, %eax
	ret
