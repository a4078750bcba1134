/* g returns 0 whatever happens; spare is neither set nor read. */
int g(void)
{
	int spare;
	return 0;
}
