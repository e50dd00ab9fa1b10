/* The plain C program that a host's start-up is measured against: it starts
 * and ends, loading the C library alone. */
int main(void) {
    return 0;
}
