/* The peer of cvrn_start.c on libqpdf: it makes a qpdf object and ends. */
#include <qpdf/qpdf-c.h>

int main(void) {
    qpdf_data qpdf = qpdf_init();
    qpdf_cleanup(&qpdf);
    return 0;
}
