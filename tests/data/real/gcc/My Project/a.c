/* f returns x, which no parameter, local or global here declares. */
int f(void)
{
	return x;
}
