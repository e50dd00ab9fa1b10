#!/usr/bin/env python3
# Makes the seeds of the invoice fuzz target: Cross Industry Invoices with the
# guideline identifiers of each profile (XRechnung with its version), ZUGFeRD
# 1.0 invoices with each profile and an unknown one, and XML that is no
# invoice or declares entities. Needs python3 only.
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "invoice")
RSM = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
RAM = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
EN = "urn:cen.eu:en16931:2017"


def cross_industry(identifier, prolog=""):
    return ("<?xml version='1.0' encoding='UTF-8'?>\n%s<rsm:CrossIndustryInvoice xmlns:rsm='%s' xmlns:ram='%s'>"
            "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
            "<ram:ID>%s</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
            "<rsm:ExchangedDocument><ram:ID>RE-1</ram:ID><ram:TypeCode>380</ram:TypeCode></rsm:ExchangedDocument>"
            "</rsm:CrossIndustryInvoice>\n" % (prolog, RSM, RAM, identifier))


def zugferd1(identifier):
    return ("<rsm:CrossIndustryDocument xmlns:rsm='urn:ferd:CrossIndustryDocument:invoice:1p0' xmlns:ram='r'>"
            "<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
            "<ram:ID>%s</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
            "</rsm:SpecifiedExchangedDocumentContext></rsm:CrossIndustryDocument>\n" % identifier)


SEEDS = {
    "fx-minimum.xml": cross_industry("urn:factur-x.eu:1p0:minimum"),
    "zf20-basicwl.xml": cross_industry("urn:zugferd.de:2p0:basicwl"),
    "fx-basic.xml": cross_industry(EN + "#compliant#urn:factur-x.eu:1p0:basic"),
    "en16931.xml": cross_industry(EN),
    "fx-extended.xml": cross_industry(EN + ":conformant:urn:factur-x.eu:1p0:extended"),
    "xrechnung.xml": cross_industry(EN + "#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"),
    "unknown.xml": cross_industry(" " + EN),
    "zf1-comfort.xml": zugferd1("urn:ferd:CrossIndustryDocument:invoice:1p0:comfort"),
    "zf1-unknown.xml": zugferd1("urn:ferd:CrossIndustryDocument:invoice:1p0:premium"),
    "entity.xml": cross_industry("&id;", "<!DOCTYPE r [<!ENTITY id '%s'>]>\n" % EN),
    "other.xml": "<Invoice xmlns='urn:example:invoice:other-1'/>\n",
}

os.makedirs(HERE, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
        out.write(text)
