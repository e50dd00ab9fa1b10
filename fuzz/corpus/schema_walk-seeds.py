#!/usr/bin/env python3
# Makes the seeds of the schema_walk fuzz target: a page tree with inherited
# resources, graphics states with transfer functions and soft masks, colour
# spaces of every family, shadings and patterns; and hostile graphs: a page
# tree whose kids name their parent and themselves, resources that name
# themselves through a tiling pattern, a colour space whose base is itself,
# and entries of the wrong kind under every typed key; annotations, a form,
# signatures, actions, structure and optional content, and graphs of them
# that close on themselves.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "schema_walk")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data"))
from pdfwriter import numbered_pdf  # noqa: E402

FUNCTION = "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>"
SEEDS = {
    "resources": {
        1: "<</Type /Catalog /Pages 2 0 R>>",
        2: "<</Type /Pages /Kids [3 0 R] /Count 1 /Resources 4 0 R /MediaBox [0 0 10 10]>>",
        3: "<</Type /Page /Parent 2 0 R /Thumb 9 0 R /SeparationInfo <</Pages [3 0 R] /ColorSpace 6 0 R>>>>",
        4: "<</ExtGState <</G 5 0 R>> /ColorSpace <</A 6 0 R /B [/ICCBased 9 0 R] /C [/Indexed /DeviceRGB 1 (abcdef)]"
        " /D [/DeviceN [/C /M] /DeviceCMYK 7 0 R <</Colorants <</S 6 0 R>>>>] /E [/Pattern /DeviceGray]"
        " /F [/Lab <</WhitePoint [1 1 1]>>]>> /Pattern <</P 8 0 R /T 10 0 R>>"
        " /Shading <</S <</ShadingType 4 /ColorSpace /DeviceRGB /Function 7 0 R>>>> /ProcSet [/PDF]"
        " /Properties <</MC <</Metadata 9 0 R>>>>>>",
        5: "<</TR [/Identity 7 0 R 7 0 R /Identity] /BG 7 0 R /SMask <</S /Luminosity /TR 7 0 R>> /Font [null 12]>>",
        6: "[/Separation /Spot /DeviceCMYK 7 0 R]",
        7: FUNCTION,
        8: "<</PatternType 2 /Shading <</ShadingType 2 /Function [7 0 R 7 0 R] /ColorSpace 6 0 R>>"
        " /ExtGState 5 0 R>>",
        9: "<</N 3 /Alternate /DeviceRGB /Length 0>>\nstream\n\nendstream",
        10: "<</PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources 4 0 R"
        " /Matrix [1 0 0 1 0 0] /Length 0>>\nstream\n\nendstream",
    },
    "hostile": {
        1: "<</Type /Catalog /Pages 2 0 R /Threads 2 0 R /OpenAction [3 0 R /Fit]>>",
        2: "<</Type /Pages /Kids [3 0 R 2 0 R 4 0 R null 5] /Count -1 /Parent 2 0 R>>",
        3: "<</Type /Page /Parent 3 0 R /Resources 3 0 R /ExtGState 3 0 R /MediaBox /A4 /Contents 6 0 R>>",
        4: "<</Kids <</Kids []>> /Resources <</ColorSpace <</A 5 0 R /B [/Indexed 5 0 R 1 5 0 R]>>"
        " /ExtGState <</G <</TR [4 0 R 4 0 R 4 0 R 4 0 R 4 0 R] /SMask [/None] /Font 4 0 R>>>>"
        " /Pattern <</P <</PatternType 1 /Resources 4 0 R>>>> /Shading 4 0 R>>>>",
        5: "[/Indexed 5 0 R 255 5 0 R]",
        6: "<</Length 3 /FunctionType 4>>\nstream\n{ }\nendstream",
    },
    "interactive": {
        1: "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [4 0 R 8 0 R] /DR <<>>>> /OpenAction 9 0 R"
        " /StructTreeRoot 10 0 R /OCProperties <</OCGs [12 0 R] /D <</ON [12 0 R] /Order [(L) 12 0 R]>>>>"
        " /Names <</EmbeddedFiles <</Names [(a) 13 0 R]>> /Dests <</Names [(d) [3 0 R /Fit]]>>>>"
        " /Perms <</DocMDP 14 0 R>>>>",
        2: "<</Type /Pages /Kids [3 0 R] /Count 1>>",
        3: "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R 6 0 R 7 0 R 8 0 R] /StructParents 0>>",
        4: "<</T (top) /FT /Tx /Kids [5 0 R]>>",
        5: "<</Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /AP <</N <</On 15 0 R>>>> /MK <</I 15 0 R>>>>",
        6: "<</Subtype /Text /Popup 7 0 R /CreationDate (D:2026) /RC (x)>>",
        7: "<</Subtype /Popup /Parent 6 0 R>>",
        8: "<</Subtype /Widget /FT /Sig /T (sig) /V 14 0 R /A <</S /Hide /T [5 0 R (top)]>>>>",
        9: "<</S /SubmitForm /Fields [4 0 R (top)] /Next [<</S /URI>> 9 0 R]>>",
        10: "<</Type /StructTreeRoot /K 11 0 R /ParentTree <</Nums [0 [11 0 R]]>> /RoleMap <<>>>>",
        11: "<</S /P /P 10 0 R /Pg 3 0 R /K [0 <</Type /MCR /MCID 1>> <</Type /OBJR /Obj 6 0 R>> 11 0 R]>>",
        12: "<</Type /OCG /Name (L)>>",
        13: "<</Type /Filespec /F (a) /EF <</F 15 0 R>> /AFRelationship /Data>>",
        14: "<</Type /Sig /Contents <00> /ByteRange [0 1 2 3] /Reference [<</TransformMethod /DocMDP>>]"
        " /Prop_Build <</App <</REx (1)>>>>>>",
        15: "<</Subtype /Form /BBox [0 0 1 1] /Params <</Size 0>> /Length 0>>\nstream\n\nendstream",
    },
    "interactive-hostile": {
        1: "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [3 0 R 3 0 R] /XFA [3 0 R]>> /OpenAction 4 0 R"
        " /StructTreeRoot 5 0 R /AA <</O 4 0 R /C [4 0 R]>>>>",
        2: "<</Type /Pages /Kids [] /Count 0>>",
        3: "<</T (a) /Parent 3 0 R /Kids [3 0 R <</T (b) /Parent 3 0 R /Kids [3 0 R]>>] /FT /Sig /V 3 0 R"
        " /Subtype /Widget /Popup 3 0 R /IRT 3 0 R /AP <</N 3 0 R /D [3 0 R]>>>>",
        4: "<</S /Hide /T 4 0 R /Next [4 0 R null 5] /F <</EF <</F 4 0 R>>>>>>",
        5: "<</Type /StructTreeRoot /K [5 0 R] /ParentTree 5 0 R /IDTree <</Kids [5 0 R]>>"
        " /P 5 0 R /Pg 5 0 R /Obj 5 0 R>>",
    },
}

os.makedirs(OUT, exist_ok=True)
for name, bodies in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as file:
        file.write(numbered_pdf(bodies))
