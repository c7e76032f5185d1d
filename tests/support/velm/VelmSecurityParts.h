// Security parts ("Sec.xml") of the forms the engine's writer gives them, for
// the security part's tests, its fuzz target's seeds and its benchmark.
#pragma once

#include <string>

// What the writer puts before the root element: byte-order mark and
// declaration.
inline const std::string kVelmXmlHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

// A signature part that the entry of VelmSecurityXml names.
inline const char kVelmSignaturePath[] = "/Doc_0/Signs/Signature_4.xml";
inline const std::string kVelmSignatureXml =
    "<?xml version='1.0' encoding='UTF-8'?><BinarySignature ID='4'><DigestMethod>SHA-1</DigestMethod>"
    "<DigestValue>ZGln</DigestValue><SignatureMethod>RSA</SignatureMethod><SignatureValue>c2ln</SignatureValue>"
    "<CertificationType>X509</CertificationType><CertificationData>Y2VydA==</CertificationData></BinarySignature>";

// Segments (kinds over pages 1-5 and 8, a part on page 3), a password
// security with a rights element, a signature.
inline const std::string kVelmSecurityBody =
    "<Security ID=\"9\"><DigestMethod>SHA-1</DigestMethod><EncryptMethod>AES-128-CTR</EncryptMethod>"
    "<EncryptMode>1</EncryptMode><SegmentDescription><SegmentMethod>Standard</SegmentMethod><SegmentTable>"
    "<Segment SegID=\"1\" PageRange=\"[1-5 8 ]\"><Component>Text</Component><Component>Image</Component></Segment>"
    "<Segment SegID=\"2\" PageRange=\"[3 ]\" EncryptMethod=\"AES-128-CBC\"><Component>Res/a.xml</Component>"
    "</Segment></SegmentTable></SegmentDescription><LocalSecurity><PwdMethod>Standard</PwdMethod>"
    "<AdminPassword>YWRtaW4=</AdminPassword><UserPassword>dXNlcg==</UserPassword>"
    "<RightsObject Print=\"true\" Copy=\"false\"><Expiry>2030-01-01</Expiry><Note>a &amp; b</Note></RightsObject>"
    "<CKEncryptMethod>Standard</CKEncryptMethod><ECK>ZWNr|ZWNr</ECK></LocalSecurity>"
    "<Signature ID=\"4\" Type=\"Binary\" RevisionNumber=\"2\" TimeStamp=\"2012-05-03T08:15:27Z\">"
    "<SignatureFile>Signs/Signature_4.xml</SignatureFile></Signature></Security>";

inline std::string VelmSecurityXml() { return kVelmXmlHead + kVelmSecurityBody; }

// A part of n one-range segments, each with the kind words given.
inline std::string VelmSegmentedSecurityXml(int segments, const std::string& kinds = "<Component>Text</Component>")
{
    std::string xml = kVelmXmlHead + "<Security ID=\"3\"><DigestMethod>SHA-1</DigestMethod><EncryptMethod>"
                                     "AES-128-CTR</EncryptMethod><EncryptMode>0</EncryptMode><SegmentDescription>"
                                     "<SegmentMethod>Standard</SegmentMethod><SegmentTable>";
    for (int i = 1; i <= segments; ++i)
        xml += "<Segment SegID=\"" + std::to_string(i) + "\" PageRange=\"[" + std::to_string(i) + " ]\">" + kinds +
               "</Segment>";
    return xml + "</SegmentTable></SegmentDescription><LocalSecurity><PwdMethod>Standard</PwdMethod><AdminPassword>"
                 "YQ==</AdminPassword><UserPassword>dQ==</UserPassword><RightsObject/><CKEncryptMethod>Standard"
                 "</CKEncryptMethod></LocalSecurity></Security>";
}
