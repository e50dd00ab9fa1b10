/* cairo_textout LINES FONT OUT: shows the UTF-8 lines of the file LINES, 60
 * to a page at 12 points, in the font file FONT (through FreeType) with
 * cairo's PDF surface, which embeds the font's subset, and writes OUT. The
 * peer of zidive_textout. */
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <string.h>

enum { kLinesPerPage = 60 };

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s LINES FONT OUT\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    FT_Library library;
    FT_Face face;
    if (in == NULL || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[2], 0, &face) != 0)
        return 1;
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[3], 612, 792);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, 12);
    char line[4096];
    int onPage = 0;
    while (fgets(line, sizeof line, in) != NULL) {
        line[strcspn(line, "\n")] = 0;
        if (onPage == kLinesPerPage) {
            cairo_show_page(cr);
            onPage = 0;
        }
        /* cairo's y axis runs down the page. */
        cairo_move_to(cr, 40, 792 - (760 - 12.0 * onPage));
        cairo_show_text(cr, line);
        ++onPage;
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const int failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    fclose(in);
    return failed;
}
