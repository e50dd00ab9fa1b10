# The icons of notes and file attachments drawn from their path listings,
# written by pikepdf as the reference the generated icons are compared with:
# every annotation of the input file whose subtype is Text or FileAttachment
# gets a normal appearance of its own, drawn in its /C colour (black gray for
# a colour of another count), wrapped in a transparency group painted at its
# /CA when that is not 1.
#
# Usage: icons.py input.pdf output.pdf
import sys
import pikepdf

PATHS = {
  'comment_bubble': ('m 19.62 7.52 c 19.62 5.72 18.12 4.26 16.28 4.26 l 9.07 4.25 l 4.93 0.32 l 6.03 4.26 l 3.7 '
      '4.26 c 1.86 4.26 0.36 5.72 0.36 7.52 l 0.36 14.37 c 0.36 16.17 1.86 17.63 3.7 17.63 l '
      '16.28 17.63 c 18.12 17.63 19.62 16.17 19.62 14.37 l 19.62 7.52 h B'),
  'comment_bars': ('m 3.87 14.41 c 3.7 14.41 3.57 14.28 3.57 14.11 c 3.57 13.95 3.7 13.81 3.87 13.81 l 16.1 '
      '13.81 c 16.27 13.81 16.41 13.95 16.41 14.11 c 16.41 14.28 16.27 14.41 16.1 14.41 l 3.87 '
      '14.41 h f m 3.87 11.23 c 3.7 11.23 3.57 11.1 3.57 10.93 c 3.57 10.76 3.7 10.63 3.87 10.63 '
      'l 16.1 10.63 c 16.27 10.63 16.41 10.76 16.41 10.93 c 16.41 11.1 16.27 11.23 16.1 11.23 l '
      '3.87 11.23 h f m 3.87 8.05 c 3.7 8.05 3.57 7.91 3.57 7.75 c 3.57 7.58 3.7 7.45 3.87 7.45 l '
      '12.84 7.45 c 13.01 7.45 13.15 7.58 13.15 7.75 c 13.15 7.91 13.01 8.05 12.84 8.05 l 3.87 '
      '8.05 h f'),
  'note_corner': ('m 11.28 0.54 c 11.7 0.88 11.65 7.15 11.65 7.15 c 11.65 7.15 17.69 6.79 17.53 6.54 c 17.44 '
      '6.41 11.07 0.36 11.28 0.54 h B'),
  'note_page': ('m 10.97 0.41 c 11.48 0.41 11.8 1.25 11.79 2.3 c 11.78 3.98 11.79 5.98 11.79 5.98 c 11.79 '
      '5.98 14.71 5.98 16.36 6 c 17.11 6 17.61 6.41 17.62 6.84 c 17.62 8.26 17.62 19.65 17.62 '
      '19.65 l 0.38 19.65 l 0.38 0.4 l 10.97 0.42 B'),
  'note_bars': ('m 4.36 15.91 c 4.23 15.91 4.12 15.75 4.12 15.55 c 4.12 15.36 4.23 15.2 4.36 15.2 l 13.79 '
      '15.2 c 13.92 15.2 14.03 15.36 14.03 15.55 c 14.03 15.75 13.92 15.91 13.79 15.91 l 4.36 '
      '15.91 h f m 4.36 12.16 c 4.23 12.16 4.12 12 4.12 11.81 c 4.12 11.61 4.23 11.45 4.36 11.45 '
      'l 13.79 11.45 c 13.92 11.45 14.03 11.61 14.03 11.81 c 14.03 12 13.92 12.16 13.79 12.16 l '
      '4.36 12.16 h f m 4.36 8.41 c 4.23 8.41 4.12 8.25 4.12 8.06 c 4.12 7.86 4.23 7.7 4.36 7.7 l '
      '11.27 7.7 c 11.41 7.7 11.51 7.86 11.51 8.06 c 11.51 8.25 11.41 8.41 11.27 8.41 l 4.36 8.41 '
      'h f'),
  'graph_frame': ('re 0.27 0.24 19.38 19.38 B'),
  'graph_shadows': ('re 6.34 1.35 3.09 8.89 re 1.89 1.35 3.09 13.18 re 10.79 1.35 3.09 16.25 re 15.24 1.35 3.1 '
      '11.81 B'),
  'graph_bars': ('re 5.79 1.9 3.1 8.88 re 1.34 1.9 3.1 13.17 re 10.25 1.9 3.09 16.24 re 14.7 1.9 3.09 11.8 B'),
  'paperclip': ('m 0.51 13.63 c 0.51 13.25 0.48 4.38 0.48 3.74 c 0.48 3.29 0.49 1.93 1.38 1.05 c 1.89 0.55 '
      '2.59 0.31 3.45 0.32 c 5.46 0.36 6.6 1.61 6.57 3.76 c 6.56 4.66 6.57 10.39 6.57 10.45 c '
      '6.57 10.7 6.36 10.9 6.11 10.9 c 5.86 10.9 5.65 10.7 5.65 10.44 c 5.65 10.21 5.64 4.66 5.65 '
      '3.75 c 5.67 2.09 4.95 1.27 3.44 1.24 c 2.83 1.23 2.35 1.39 2.03 1.71 c 1.4 2.32 1.4 3.39 '
      '1.4 3.75 c 1.4 4.37 1.43 13.24 1.43 13.63 c 1.43 13.97 1.52 15.65 3.03 15.65 c 3.91 15.65 '
      '4.29 15.09 4.29 13.77 l 4.29 13.63 c 4.3 13.3 4.28 9.3 4.27 7.24 c 4.27 7.23 4.27 7.22 '
      '4.27 7.21 c 4.28 7 4.25 6.32 3.96 6.03 c 3.87 5.94 3.76 5.89 3.6 5.9 c 2.85 5.91 2.86 7.23 '
      '2.86 7.24 l 2.84 10.81 c 2.83 11.07 2.63 11.27 2.37 11.27 c 2.12 11.27 1.92 11.06 1.92 '
      '10.81 l 1.94 7.24 c 1.93 6.47 2.26 5 3.59 4.98 c 3.99 4.97 4.35 5.12 4.62 5.4 c 5.21 6.01 '
      '5.2 7.06 5.19 7.24 c 5.19 7.5 5.22 13.24 5.2 13.66 l 5.2 13.77 c 5.21 14.92 4.92 15.61 '
      '4.51 16.03 c 4.08 16.45 3.53 16.57 3.03 16.57 c 1.05 16.57 0.52 14.72 0.51 13.63 h B'),
  'tag_body': ('m 18.32 15.63 l 5.48 15.63 c 4.78 15.63 4.41 15.03 4.41 15.03 l 1.75 9.23 c 1.54 8.89 1.44 '
      '8.44 1.44 8 l 1.44 7.97 c 1.44 7.54 1.54 7.09 1.75 6.75 l 4.42 0.94 c 4.42 0.94 4.78 0.35 '
      '5.48 0.35 l 18.32 0.35 c 19.02 0.35 19.58 0.95 19.58 1.69 l 19.58 14.29 c 19.58 15.03 '
      '19.02 15.63 18.32 15.63 m 3.73 7 c 3.18 7 2.74 7.44 2.74 7.98 c 2.74 8.52 3.18 8.96 3.73 '
      '8.96 c 4.28 8.96 4.72 8.52 4.72 7.98 c 4.72 7.44 4.28 7 3.73 7 h f m 18.32 15.63 l 5.48 '
      '15.63 c 4.78 15.63 4.41 15.03 4.41 15.03 l 1.75 9.23 c 1.54 8.89 1.44 8.44 1.44 8 l 1.44 '
      '7.97 c 1.44 7.54 1.54 7.09 1.75 6.75 l 4.42 0.94 c 4.42 0.94 4.78 0.35 5.48 0.35 l 18.32 '
      '0.35 c 19.02 0.35 19.58 0.95 19.58 1.69 l 19.58 14.29 c 19.58 15.03 19.02 15.63 18.32 '
      '15.63 m 3.73 7 c 3.18 7 2.74 7.44 2.74 7.98 c 2.74 8.52 3.18 8.96 3.73 8.96 c 4.28 8.96 '
      '4.72 8.52 4.72 7.98 c 4.72 7.44 4.28 7 3.73 7 h S'),
  'tag_bars': ('m 7.52 11.86 c 7.4 11.86 7.3 11.71 7.3 11.53 c 7.3 11.34 7.4 11.19 7.52 11.19 l 16.28 '
      '11.19 c 16.4 11.19 16.5 11.34 16.5 11.53 c 16.5 11.71 16.4 11.86 16.28 11.86 l 7.52 11.86 '
      'h f m 7.52 8.3 c 7.4 8.3 7.3 8.15 7.3 7.96 c 7.3 7.78 7.4 7.63 7.52 7.63 l 16.28 7.63 c '
      '16.4 7.63 16.5 7.78 16.5 7.96 c 16.5 8.15 16.4 8.3 16.28 8.3 l 7.52 8.3 h f m 7.52 4.74 c '
      '7.4 4.74 7.3 4.59 7.3 4.4 c 7.3 4.21 7.4 4.06 7.52 4.06 l 13.94 4.06 c 14.06 4.06 14.16 '
      '4.21 14.16 4.4 c 14.16 4.59 14.06 4.74 13.94 4.74 l 7.52 4.74 h f'),
  'tag_string': ('m 3.03 8.77 c 3.03 8.77 3.47 8.41 3.32 7.89 c 3.17 7.36 1.16 7.29 0.68 6.3 c 0.2 5.3 0.68 '
      '2.9 0.68 2.9 S m 2.45 1.9 c 2.45 1.9 1.08 5.77 0.68 7.47 c 0.33 8.96 1.71 9.16 1.71 9.16 S '
      'm 1.28 6.43 c 1.28 6.32 1.08 6.24 0.83 6.24 c 0.58 6.24 0.38 6.32 0.38 6.43 c 0.38 6.54 '
      '0.58 6.63 0.83 6.63 c 1.08 6.63 1.28 6.54 1.28 6.43 h S'),
  'pin_needle_and_head': ('m 6.63 6.35 l 7.04 0.36 l 7.4 6.35 B m 11.95 19.58 c 12.63 19.53 9.78 16.31 9.78 16.31 l '
      '9.78 10.26 c 9.78 10.26 14.37 7.11 13.51 6.42 c 12.74 6.16 1.4 6.22 0.52 6.41 c -0.51 7.17 '
      '4.33 10.25 4.33 10.25 l 4.33 16.31 c 4.33 16.31 1.42 19.58 2.16 19.58 c 2.91 19.58 11.27 '
      '19.63 11.95 19.58 h B'),
  'pin_lines': ('m 4.31 16.39 c 4.31 16.39 6.08 16.21 7.08 16.22 c 8.02 16.23 9.65 16.39 9.65 16.39 S m '
      '4.53 10.11 c 4.53 10.11 6.16 10.28 7.29 10.28 c 8.4 10.29 9.86 10.11 9.86 10.11 S'),
}


def operators(path):
    """The listing's operators as content: operands first."""
    out = []
    for token in path.split():
        if token in ('h', 'S', 'f', 'B'):
            out.append([token])
        elif token in ('m', 'l', 'c', 're'):
            out.append([token])
        else:
            out[-1].append(token)
    return '\n'.join(' '.join(item[1:] + item[:1]) for item in out)


def colour_op(components, stroke):
    op = {1: 'g', 3: 'rg', 4: 'k'}[len(components)]
    return ' '.join('%g' % c for c in components) + ' ' + (op.upper() if stroke else op)


def steps(subtype, name):
    """The drawing as (kind, value) steps: fill/stroke colours by role, line
    widths and joins, and paths."""
    if subtype == '/Text' and name == 'Comment':
        return [('fill', 'colour'), ('stroke', 'black'), ('join', 1), ('width', 0.6),
                ('path', 'comment_bubble'), ('fill', 'black'), ('path', 'comment_bars')]
    if subtype == '/Text':
        return [('fill', 'colour'), ('stroke', 'black'), ('join', 0), ('width', 0.61),
                ('path', 'note_corner'), ('path', 'note_page'), ('fill', 'black'), ('path', 'note_bars')]
    if name == 'Graph':
        return [('fill', 'white'), ('stroke', 'black'), ('width', 0.39), ('path', 'graph_frame'),
                ('fill', 'black'), ('path', 'graph_shadows'), ('fill', 'colour'), ('path', 'graph_bars')]
    if name == 'Paperclip':
        return [('stroke', 'black'), ('fill', 'colour'), ('width', 0.59), ('path', 'paperclip')]
    if name == 'Tag':
        return [('stroke', 'black'), ('fill', 'colour'), ('width', 0.59), ('path', 'tag_body'),
                ('fill', 'black'), ('path', 'tag_bars'), ('path', 'tag_string')]
    return [('fill', 'colour'), ('stroke', 'black'), ('width', 0.61), ('path', 'pin_needle_and_head'),
            ('width', 0.2), ('path', 'pin_lines')]


def icon(pdf, annotation):
    subtype = str(annotation.Subtype)
    name = str(annotation.get('/Name', '/PushPin'))[1:]
    colour = [float(c) for c in annotation.get('/C', [])]
    if len(colour) not in (1, 3, 4):
        colour = [0.0]
    black = [0.0] * len(colour) if len(colour) < 4 else [0, 0, 0, 1]
    white = [1.0] * len(colour) if len(colour) < 4 else [0, 0, 0, 0]
    roles = {'colour': colour, 'black': black, 'white': white}
    lines = ['0 i', '4 M']
    if subtype == '/FileAttachment':
        lines.append('1 j')
    for kind, value in steps(subtype, name):
        if kind in ('fill', 'stroke'):
            lines.append(colour_op(roles[value], kind == 'stroke'))
        elif kind == 'join':
            lines.append('%d j' % value)
        elif kind == 'width':
            lines.append('%g w' % value)
        else:
            lines.append(operators(PATHS[value]))
    box = [0, 0, 20, 18] if (subtype == '/Text' and name == 'Comment') else (
        [0, 0, 18, 20] if subtype == '/Text' else [0, 0, 20, 20])
    form = pdf.make_stream('\n'.join(lines).encode(), Type=pikepdf.Name.XObject,
                           Subtype=pikepdf.Name.Form, BBox=box, Resources=pikepdf.Dictionary())
    opacity = float(annotation.get('/CA', 1))
    if opacity == 1:
        return form
    form.Group = pikepdf.Dictionary(S=pikepdf.Name.Transparency)
    state = pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, CA=opacity, ca=opacity)
    return pdf.make_stream(b'/R0 gs\n/Icon Do\n', Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                           BBox=[0, 0, box[2], box[3]],
                           Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Icon=form),
                                                        ExtGState=pikepdf.Dictionary(R0=state)))


def main():
    pdf = pikepdf.open(sys.argv[1])
    for page in pdf.pages:
        for annotation in page.get('/Annots', []):
            if str(annotation.get('/Subtype')) in ('/Text', '/FileAttachment'):
                annotation.AP = pikepdf.Dictionary(N=icon(pdf, annotation))
    pdf.save(sys.argv[2])


main()
